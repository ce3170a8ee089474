// The colour effects previewed in the main window's picture pane while their dialog is open,
// offscreen in a temporary home: the pane shows the filtered copy after the delay while the
// picture stays as it was, Cancel shows the picture again and OK filters it.

#include "main_window_fixture.h"

#include "filter_dialog_form.h"
#include "main_editing.h"
#include "pg_qt_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSlider>

namespace {

// Encodes the path with Qt's file-name encoding for the pixel-graphic save call.
std::filesystem::path FileOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Goes row by row, in the same order as Displayed, so the two vectors can be compared directly.
std::vector<uint32_t> PixelsOf(const TPixelGraphic& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(image.GetPixelColor(x, y));
    return out;
}

// What the pane shows of the picture, as packed colours row by row.
std::vector<uint32_t> Displayed(TPGImage& pane) {
    // Grabs only the picture's rectangle of the viewport and converts each QRgb with PGFromQRgb. A
    // match with Picture therefore needs the picture shown at 1:1, which the constructor checks as
    // 120 x 90.
    const QImage shot = pane.viewport()->grab(pane.PicBox().geometry()).toImage();
    std::vector<uint32_t> out;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) out.push_back(PGFromQRgb(shot.pixel(x, y)));
    return out;
}

// Uses the dialog's settings at the time of the call, so it must be called after the form's
// controls have been changed.
std::vector<uint32_t> FilteredBy(TFilterDialog& dialog, const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out;
    for (uint32_t colour : pixels) out.push_back(dialog.Filter().FilterColor(colour));
    return out;
}

// Command names the action, Effect selects the matching dialog, and Change moves one control away
// from its neutral place.
struct TColourCase {
    const char* Command;
    TFilterEffect Effect;
    std::function<void(TFilterDialogForm&)> Change;
};

class MainWindowEffectPreview : public MainWindow {
protected:
    MainWindowEffectPreview() {
        Store("GetStarted", "False");
        Store("TipsOnStart", "False");
        SilenceModeHints();
        QDir().mkpath(Pics);
        // A gradient small enough to be shown at its own size, so each shown pixel is one of
        // the picture's.
        TPixelGraphic image;
        // Red is 2x (0..238), green is 40 + y (40..129), and blue is fixed at 0x50. Every pixel is
        // thus distinct by row and column, so a misplaced pixel shows.
        image.SetSizeAndFormat(120, 90, pf24Bit);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                image.SetPixelColor(x, y, uint32_t(2 * x) | uint32_t(40 + y) << 8 | 0x500000);
        image.SaveToFile(FileOf(Pics + "a.bmp"));
        Store("LastDir", Pics);
        Start();
        EXPECT_TRUE(
            RunUntil([&] { return Idle() && !Window->State().Display.LastShown.isEmpty(); }));
        Pane = Child<TPGImage>("PGImage");
        Picture = PixelsOf(*Pane->PixelGraphic());
        EXPECT_EQ(Pane->PicBox().size(), QSize(120, 90));
        // Waits until the pane shows exactly the picture's pixels, which every test then uses as
        // its baseline.
        EXPECT_TRUE(RunUntil([&] { return Displayed(*Pane) == Picture; }));
    }
    TEditModel& Model() { return Window->Editing().Model(); }
    bool Idle() { return !Window->State().Display.Loading && !Model().Running(); }
    TFilterDialog& Dialog(TFilterEffect effect) {
        return Window->Editing().Effects().Dialog(effect);
    }
    // Runs the command, and action on its form once shown.
    void WithForm(const char* command, std::function<void(TFilterDialogForm&)> action) {
        // The single shot fires inside the form's modal loop, and trigger returns only after the
        // form closes, so action must close it. A failed ASSERT there leaves only the lambda.
        QTimer::singleShot(0, [action] {
            auto* form = dynamic_cast<TFilterDialogForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            action(*form);
        });
        Child<QAction>(command)->trigger();
    }

    const QString Pics = Home.Path() + "pics/";
    TPGImage* Pane = nullptr;
    std::vector<uint32_t> Picture;
};

TEST_F(MainWindowEffectPreview, AColourDialogPreviewsInThePaneAndCancelShowsThePictureAgain) {
    const TColourCase cases[] = {
        {"mkBCG", feBCG, [](TFilterDialogForm& f) { f.Slider(0)->setValue(40); }},
        {"mkHSV", feHSV, [](TFilterDialogForm& f) { f.Slider(0)->setValue(90); }},
        {"mkRGB", feRGB, [](TFilterDialogForm& f) { f.Slider(2)->setValue(-50); }},
        {"mkGreyScale", feGrayScale, [](TFilterDialogForm& f) { f.CheckBox()->toggle(); }},
    };
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(c.Command);
        TFilterDialog& dialog = Dialog(c.Effect);
        WithForm(c.Command, [&](TFilterDialogForm& form) {
            // Waits until the form has its pane source, so the preview can begin.
            ASSERT_TRUE(RunUntil([&] { return form.PaneGeneration() > 0; }));
            ASSERT_NE(form.PaneSource(), nullptr);
            EXPECT_EQ(form.PaneSource()->Width(), 120);
            c.Change(form);
            // Right after a change only the timer is running; the pane is updated once it fires.
            EXPECT_TRUE(form.PreviewTimer().isActive());
            const std::vector<uint32_t> expected = FilteredBy(dialog, Picture);
            ASSERT_NE(expected, Picture);
            EXPECT_TRUE(RunUntil([&] { return Displayed(*Pane) == expected; }))
                << "the pane shows the values after the delay";
            // While the preview shows, the window's picture keeps its original pixels.
            EXPECT_EQ(PixelsOf(*Pane->PixelGraphic()), Picture);
            form.reject();
        });
        EXPECT_EQ(Pane->PreviewPicture(), nullptr);
        EXPECT_EQ(Displayed(*Pane), Picture);
        EXPECT_FALSE(Model().ImageChanged());
    }
    Close();
}

TEST_F(MainWindowEffectPreview, OKFiltersThePictureAndTheKernelsLeaveThePaneAlone) {
    WithForm("mkSharpen", [&](TFilterDialogForm& form) {
        ASSERT_TRUE(RunUntil([&] { return form.ShownGeneration() > 0; }));
        EXPECT_EQ(form.PaneSource(), nullptr);
        // Kernel dialogs such as Sharpen set no pane source and never put a preview in the pane.
        EXPECT_EQ(Pane->PreviewPicture(), nullptr);
        form.reject();
    });
    std::vector<uint32_t> expected;
    WithForm("mkBCG", [&](TFilterDialogForm& form) {
        form.Slider(0)->setValue(-30);
        // The expected pixels are computed after the slider has moved to -30.
        expected = FilteredBy(Dialog(feBCG), Picture);
        ASSERT_TRUE(RunUntil([&] { return Displayed(*Pane) == expected; }));
        form.OKButton()->click();
    });
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(PixelsOf(*Pane->PixelGraphic()), expected);
    EXPECT_EQ(Pane->PreviewPicture(), nullptr);
    EXPECT_TRUE(RunUntil([&] { return Displayed(*Pane) == expected; }));
    EXPECT_TRUE(Model().ImageChanged());
    Prompter.QueueAnswer(TPromptAnswer::No);
    Close();
}

// OK with every slider of a colour dialog at its neutral place leaves the picture unchanged and
// not marked changed; grey scale changes it at any setting.
TEST_F(MainWindowEffectPreview, OKAtTheNeutralValuesChangesNothing) {
    const struct {
        const char* Command;
        bool Changes;
    } cases[] = {{"mkBCG", false}, {"mkHSV", false}, {"mkRGB", false}, {"mkGreyScale", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        WithForm(c.Command, [&](TFilterDialogForm& form) {
            // Up to three sliders are reset, and hidden ones are skipped. Grey scale is still
            // expected to change the picture.
            for (int i = 0; i < 3; ++i)
                if (QSlider* slider = form.Slider(i); slider && slider->isVisible())
                    slider->setValue(0);
            form.OKButton()->click();
        });
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
        EXPECT_EQ(Model().ImageChanged(), c.Changes);
        EXPECT_EQ(PixelsOf(*Pane->PixelGraphic()) != Picture, c.Changes);
    }
    // Only grey scale, the last case, leaves a change, so closing asks the question and needs an
    // answer.
    if (Model().ImageChanged()) Prompter.QueueAnswer(TPromptAnswer::No);
    Close();
}

} // namespace
