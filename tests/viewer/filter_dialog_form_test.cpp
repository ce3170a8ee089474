/*
 * Checks the filter dialog form and the objects around it: the live preview in the dialog and in
 * the picture pane, how OK, Cancel and Esc treat the saved values, the apply that runs on a
 * worker, and the layout of every label. Each dialog runs modally inside `Execute` or `Run`, so
 * `onModalForm` schedules the test's actions before the blocking call is made. `waitFor` keeps the
 * event loop turning until worker results arrive. The fake host and fake pane record every call
 * they receive, so the tests can check what was installed or shown and in what order.
 */
#include "filter_dialog_form.h"
#include "filter_effects.h"
#include "pg_image.h"

#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Processes events until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition, int deadlineMs = 20000) {
    // The condition is checked once more after the loop, so one that becomes true at the deadline
    // still counts.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < deadlineMs) QTest::qWait(5);
    return condition();
}

// Row by row, so two pictures compare equal only if their sizes and pixels match.
std::vector<uint32_t> pixelsOf(const TPixelGraphic& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) out.push_back(image.GetPixelColor(x, y));
    return out;
}

// Filters with the dialog's current values in the calling thread, giving the reference the
// worker's result is compared with.
std::vector<uint32_t> filteredBy(const TFilterDialog& dialog, const TPixelGraphic& source) {
    TPixelGraphic out;
    PGApplyFilter(dialog.FilterFactory(), out, source, 1);
    return pixelsOf(out);
}

std::unique_ptr<TPixelGraphic> photo() {
    auto p = std::make_unique<TPixelGraphic>();
    p->LoadFromFile(TestData("viewer/photo.bmp"));
    return p;
}

// A picture big enough that filtering it takes a while.
std::unique_ptr<TPixelGraphic> large(int w, int h) {
    // Every byte of a row varies with x and y, so filters have something to change.
    auto p = std::make_unique<TPixelGraphic>();
    p->SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p->ScanLine(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    return p;
}

// Runs action on the modal form as soon as it is shown, looking again every 5 ms. Each look
// schedules the next by value: a function that owned itself would never be freed.
void onModalForm(std::function<void(TFilterDialogForm&)> action, int delayMs = 0) {
    // The timer has no context object and looks at whichever modal widget is active. It must be
    // set up before the blocking Execute or Run, whose form it then finds on a later turn.
    QTimer::singleShot(delayMs, [action] {
        if (auto* form = dynamic_cast<TFilterDialogForm*>(QApplication::activeModalWidget()))
            action(*form);
        else
            onModalForm(action, 5);
    });
}

// Keeps whatever the effects hand over: the installed picture, each progress value, each change of
// the running state and the last failure message.
struct TFakeHost : TFilterEffectHost {
    std::unique_ptr<TPixelGraphic> Installed;
    std::vector<int> Progress;
    std::vector<bool> Running;
    QString Failure;
    void InstallFiltered(std::unique_ptr<TPixelGraphic> Picture) override {
        Installed = std::move(Picture);
    }
    void ShowApplyProgress(int Percent) override { Progress.push_back(Percent); }
    void ApplyRunning(bool Running_) override { Running.push_back(Running_); }
    void ApplyFailed(const QString& Message) override { Failure = Message; }
};

// A view that keeps what it is told to show: a filtered copy, or nothing for the picture.
struct TFakePane : TFilterPreviewPane {
    // The box the pane reports to the form as its preview size.
    TPreviewSize Size{200, 150};
    std::vector<std::unique_ptr<TPixelGraphic>> Shown;
    TPreviewSize Box() const override { return Size; }
    void ShowPreview(std::unique_ptr<TPixelGraphic> Image) override {
        Shown.push_back(std::move(Image));
    }
};

} // namespace

TEST(FilterDialogForm, SliderMoveBringsTheFilteredPreviewAfterTheDelay) {
    const auto picture = photo();
    TBCGFilterDialog dialog;
    TFilterDialogForm form(dialog, picture.get(), nullptr);
    form.show();
    ASSERT_TRUE(form.Preview());
    // The arriving source is filtered at once with the current values.
    ASSERT_TRUE(waitFor([&] { return form.ShownGeneration() == 1; }));
    ASSERT_TRUE(form.PreviewSource());
    EXPECT_EQ(form.PreviewSource()->Width(), picture->Width()); // 48 x 32 fits as it is

    // Three moves within the preview delay. The value label and the dialog's value follow at once,
    // while the preview waits for the timer.
    form.Slider(0)->setValue(10);
    form.Slider(0)->setValue(30);
    form.Slider(0)->setValue(60);
    EXPECT_EQ(form.ValueLabel(0)->text(), "+60%");
    EXPECT_TRUE(form.PreviewTimer().isActive());
    EXPECT_EQ(dialog.Brightness(), 60);
    // Three moves within the delay make one job, for the last values.
    ASSERT_TRUE(waitFor([&] { return form.ShownGeneration() == 2; }));
    // No second job follows the last move, so the generation stays at 2.
    QTest::qWait(150);
    EXPECT_EQ(form.ShownGeneration(), 2u);
    EXPECT_EQ(pixelsOf(*form.Preview()->PixelGraphic()), filteredBy(dialog, *form.PreviewSource()));
    EXPECT_NE(pixelsOf(*form.Preview()->PixelGraphic()), pixelsOf(*form.PreviewSource()));
}

TEST(FilterDialogForm, KernelPreviewIsACentreCropAndAThinPictureStillPreviews) {
    const auto picture = large(400, 300);
    TSharpenFilterDialog sharpen;
    TFilterDialogForm form(sharpen, picture.get(), nullptr);
    ASSERT_TRUE(waitFor([&] { return form.ShownGeneration() == 1; }));
    const TPixelGraphic& crop = *form.PreviewSource();
    // The crop is as wide as the preview widget's inside, and it is taken from the middle of the
    // picture.
    EXPECT_EQ(crop.Width(), form.Preview()->width() - 2 * form.Preview()->frameWidth());
    const int left = (400 - crop.Width()) / 2, top = (300 - crop.Height()) / 2;
    EXPECT_EQ(crop.GetPixelColor(3, 5), picture->GetPixelColor(left + 3, top + 5));

    // A picture a single row high still yields a preview source one row high.
    const auto thin = large(10000, 1);
    TGrayScaleFilterDialog grey;
    TFilterDialogForm thinForm(grey, thin.get(), nullptr);
    ASSERT_TRUE(waitFor([&] { return thinForm.ShownGeneration() == 1; }));
    EXPECT_EQ(thinForm.PreviewSource()->Height(), 1);
}

TEST(FilterDialogForm, OKKeepsTheValuesAndCancelOrEscRestoresThem) {
    const auto picture = photo();
    TRGBFilterDialog dialog;
    dialog.SetRed(20);
    // Moving the slider and pressing OK keeps -50 for red, replacing the 20 set before.
    onModalForm([](TFilterDialogForm& form) {
        form.Slider(0)->setValue(-50);
        form.OKButton()->click();
    });
    EXPECT_TRUE(dialog.Execute(picture.get()));
    EXPECT_EQ(dialog.Red(), -50);

    for (bool escape : {false, true}) {
        // Cancel and Esc both return false and restore the values that were saved when the form
        // opened.
        onModalForm([escape](TFilterDialogForm& form) {
            form.Slider(1)->setValue(70);
            if (escape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.reject();
        });
        EXPECT_FALSE(dialog.Execute(picture.get())) << escape;
        EXPECT_EQ(dialog.Green(), 0) << escape;
        EXPECT_EQ(dialog.Red(), -50) << escape;
        // The filter built after the restore still maps red as -50 does, so the restore reaches
        // the filter as well as the getters.
        EXPECT_EQ(dialog.Filter().FilterColor(PGColor(200, 200, 0)), PGColor(73, 200, 0));
    }
}

TEST(FilterEffects, OKAppliesOnTheWorkerAndCancelLeavesThePicture) {
    const auto picture = photo();
    const std::vector<uint32_t> before = pixelsOf(*picture);
    TFakeHost host;
    TFilterEffects effects(host);

    // A cancelled dialog never starts an apply, so the host sees no running state at all.
    onModalForm([](TFilterDialogForm& form) { form.reject(); });
    EXPECT_FALSE(effects.Run(feBCG, *picture, nullptr));
    EXPECT_TRUE(host.Running.empty());

    onModalForm([](TFilterDialogForm& form) {
        form.Slider(0)->setValue(40);
        form.OKButton()->click();
    });
    // Run returns as soon as the dialog closes, and the picture arrives later from the worker. The
    // source picture itself is never changed.
    EXPECT_TRUE(effects.Run(feBCG, *picture, nullptr));
    ASSERT_TRUE(waitFor([&] { return host.Installed != nullptr; }));
    EXPECT_EQ(pixelsOf(*host.Installed), filteredBy(effects.Dialog(feBCG), *picture));
    EXPECT_EQ(pixelsOf(*picture), before);
    // The host sees the apply start and end once each, and the last progress it gets is -1.
    EXPECT_EQ(host.Running, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.Progress.back(), -1);

    // A convolution makes a new 24-bit picture, also from a palette one.
    TPixelGraphic palette;
    palette.LoadFromFile(TestData("viewer/photo-8.bmp"));
    host.Installed.reset();
    onModalForm([](TFilterDialogForm& form) { form.OKButton()->click(); });
    EXPECT_TRUE(effects.Run(feSmooth, palette, nullptr));
    ASSERT_TRUE(waitFor([&] { return host.Installed != nullptr; }));
    EXPECT_EQ(host.Installed->PixelFormat(), pf24Bit);
    EXPECT_EQ(pixelsOf(*host.Installed), filteredBy(effects.Dialog(feSmooth), palette));
}

TEST(FilterApply, EscCancelsARunningApplyAndLeavesThePicture) {
    // Big enough that the apply is still running when Esc arrives.
    const auto picture = large(3000, 2000);
    const std::vector<uint8_t> before(picture->Bits(), picture->Bits() + picture->ImageSize());
    QWidget window;
    window.show();
    TFilterApply apply;
    bool cancelled = false, done = false;
    int reports = 0;
    apply.OnProgress = [&](int) { ++reports; };
    apply.OnCancelled = [&] { cancelled = true; };
    apply.OnDone = [&](std::unique_ptr<TPixelGraphic>) { done = true; };
    THSVFilterDialog hsv;
    hsv.SetH(90);
    apply.Start(hsv.FilterFactory(), *picture, &window);
    // Esc is pressed only once the apply has started reporting, or has already ended.
    ASSERT_TRUE(waitFor([&] { return reports > 0 || done; }));
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return cancelled || done; }));
    // A cancelled apply reports through OnCancelled, not OnDone, and leaves the picture's bytes
    // untouched.
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(done);
    EXPECT_FALSE(apply.Running());
    EXPECT_EQ(std::vector<uint8_t>(picture->Bits(), picture->Bits() + picture->ImageSize()),
              before);
}

// The picture pane's display-copy worker and the preview source read the same picture at once.
TEST(FilterDialogForm, PreviewReadsThePictureBesideThePanesDisplayCopy) {
    TPGImage pane;
    pane.resize(400, 300);
    pane.SetStretch(sAlwaysKAR);
    pane.SetStretchMode(smPrecise);
    pane.AdoptPixelGraphic(large(1200, 900));
    pane.show();
    const TPixelGraphic* picture = pane.PixelGraphic();
    // The resize makes the pane start a new display copy while the form begins reading the same
    // picture for its preview.
    pane.resize(390, 290); // a new display copy from the same picture
    THSVFilterDialog hsv;
    hsv.SetH(45);
    TFilterDialogForm form(hsv, picture, nullptr);
    // Both the form's first preview and the pane's new display copy have to finish.
    ASSERT_TRUE(waitFor([&] { return form.ShownGeneration() == 1 && !pane.PaintOutdated(); }));
    EXPECT_EQ(pixelsOf(*form.Preview()->PixelGraphic()), filteredBy(hsv, *form.PreviewSource()));
}

// No caption, scale or value is cut in the form's own font, at either end of each slider, and
// the caption and value stay clear of their slider.
TEST(FilterDialogForm, EveryLabelIsAsWideAsItsText) {
    TGrayScaleFilterDialog grey;
    TRGBFilterDialog rgb;
    THSVFilterDialog hsv;
    TBCGFilterDialog bcg;
    TSharpenFilterDialog sharpen;
    TSmoothFilterDialog smooth;
    TContourFilterDialog contour;
    TFilterDialog* dialogs[] = {&grey, &rgb, &hsv, &bcg, &sharpen, &smooth, &contour};
    for (TFilterDialog* dialog : dialogs) {
        // The values are saved before the form moves the sliders and restored after the checks, so
        // each dialog is left as it was.
        dialog->SetCaptions();
        SCOPED_TRACE(dialog->Controls().Title);
        dialog->SaveValues();
        TFilterDialogForm form(*dialog, nullptr, nullptr);
        // Each label must fit its text in the form's font and stay inside the form. A label whose
        // centre lies on a slider's row must not overlap that slider.
        const auto check = [&] {
            for (const QLabel* label : form.findChildren<QLabel*>()) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                EXPECT_LE(needed, label->width()) << label->text().toStdString();
                EXPECT_LE(label->geometry().right(), form.width()) << label->text().toStdString();
                for (const QSlider* slider : form.findChildren<QSlider*>()) {
                    const QRect row = slider->geometry();
                    // Beside the slider: its caption and its value.
                    const bool beside =
                        row.contains(row.center().x(), label->geometry().center().y());
                    EXPECT_FALSE(beside && label->geometry().intersects(row))
                        << label->text().toStdString();
                }
            }
        };
        check();
        // Labels are checked again with each shown slider at its minimum and at its maximum, where
        // the value texts are widest.
        for (int k = 0; k < 3; ++k) {
            if (!dialog->Controls().Sliders[k].Shown) continue;
            for (int end : {form.Slider(k)->minimum(), form.Slider(k)->maximum()}) {
                form.Slider(k)->setValue(end);
                check();
            }
        }
        dialog->RestoreValues();
    }
}

// The pane keeps the preview while the apply runs and shows the picture again once it ends, here
// most likely cancelled by Esc, as when the dialog is cancelled.
TEST(FilterEffects, ThePanePreviewLastsUntilTheApplyEnds) {
    const auto picture = large(3000, 2000);
    QWidget window;
    window.show();
    TFakeHost host;
    TFilterEffects effects(host);
    TFakePane pane;
    onModalForm([](TFilterDialogForm& form) {
        // The form is cancelled once its first pane preview has gone out; the pane is then sent
        // nothing, which shows the picture again.
        ASSERT_TRUE(waitFor([&] { return form.PaneGeneration() > 0; }));
        form.reject();
    });
    EXPECT_FALSE(effects.Run(feHSV, *picture, &window, &pane));
    ASSERT_GE(pane.Shown.size(), 2u);
    EXPECT_EQ(pane.Shown.back(), nullptr);

    pane.Shown.clear();
    onModalForm([](TFilterDialogForm& form) {
        // The moved slider brings a second pane preview, taken at the pane box's 200-pixel width.
        form.Slider(0)->setValue(90);
        ASSERT_TRUE(waitFor([&] { return form.PaneGeneration() > 1; }));
        EXPECT_EQ(form.PaneSource()->Width(), 200);
        form.OKButton()->click();
    });
    // Run returns while the apply is still running, and the pane's last preview stays until then.
    ASSERT_TRUE(effects.Run(feHSV, *picture, &window, &pane));
    ASSERT_FALSE(pane.Shown.empty());
    ASSERT_NE(pane.Shown.back(), nullptr) << "kept while the apply runs";
    EXPECT_EQ(pane.Shown.back()->Width(), 200);
    QTest::keyClick(&window, Qt::Key_Escape);
    // Two running states, start and end, mean the apply is over, and by then the pane has been
    // sent nothing.
    ASSERT_TRUE(waitFor([&] { return host.Running.size() == 2; }));
    EXPECT_EQ(pane.Shown.back(), nullptr);
}
