// The edit dialogs on the offscreen platform: their widgets drive their models, and OK changes
// the edit image as the model says.

#include "dlg_crop.h"
#include "dlg_jpeg.h"
#include "dlg_resize.h"
#include "dlg_rotate.h"
#include "dlg_zoom.h"
#include "pg_image.h"
#include "scripted_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Ctrl+A selects the text already in the box first, so the typed keys replace it rather than
// append to it; this works for line edits and spin boxes alike.
void typeInto(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Every pixel is predictable from its place: red is 2x, green is 3y and blue is 100, so (7, 2)
// holds PGColor(14, 6, 100).
void paint(TPixelGraphic& image, int w, int h) {
    image.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, PGColor(x * 2, y * 3, 100));
}

// The gauge as the main window's: what it showed, and what it was asked to do meanwhile.
struct TGaugeRecord {
    // Each percentage passed to the gauge, in the order it arrived.
    std::vector<int> Shown;
    int Hidden = 0;
    // Hooks a test sets to act at the moment of a report or of the hide, for example to look at
    // the dialog while its job is still running.
    std::function<void()> WhileShown, WhenHidden;
    // Both callbacks capture this, so a TGaugeRecord must stay where it was built: a copy would
    // still report into the original.
    TProgressGauge Gauge{[this](int percent) {
                             Shown.push_back(percent);
                             if (WhileShown) WhileShown();
                         },
                         [this] {
                             ++Hidden;
                             if (WhenHidden) WhenHidden();
                         }};
};

// What the caller hands a dialog, with a gauge and a help that record.
struct TCaller {
    // Call is built from Prompter, Gauge and Topics, so it is declared after them: members are
    // initialised in declaration order. The help callback records each topic it is asked to open.
    explicit TCaller(TPixelGraphic& edit)
        : Call{edit, Prompter, Gauge.Gauge, [this](int topic) { Topics.push_back(topic); }} {}
    TScriptedPrompter Prompter;
    TGaugeRecord Gauge;
    std::vector<int> Topics;
    TEditCall Call;
};

// Runs the dialog's own event loop, whose first turn presses OK; a dialog still open after ten
// seconds is ended with -1.
int execPressingOK(TEditDialog& dialog) {
    // A zero-delay timer fires on the first turn of the loop that exec starts, so OK is pressed
    // while the dialog is running modally. Using the dialog as the context object discards both
    // timers if the dialog goes away first.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnOK->click(); });
    // -1 can be told apart from Accepted and Rejected, so a test that hangs fails on the result
    // instead of blocking the run.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

TEST(JPEGDialog, TheBoxAndTheTrackDriveEachOtherAndEscapeMeansOK) {
    TdlgJPEG dialog({QString(), 85, true});
    dialog.show();
    EXPECT_EQ(dialog.QualityTrack->value(), 85);
    // After typing text that is not a number, the track is expected to read 75.
    typeInto(dialog.QualityEdit, "ab");
    EXPECT_EQ(dialog.QualityTrack->value(), 75);
    // Return is taken by the box, which rewrites its text and leaves the dialog open.
    QTest::keyClick(dialog.QualityEdit, Qt::Key_Return);
    EXPECT_EQ(dialog.QualityEdit->text(), "75");
    EXPECT_TRUE(dialog.isVisible()) << "Enter belongs to the box";
    // The box takes at most three characters, so "1234" stops at "123".
    typeInto(dialog.QualityEdit, "1234");
    EXPECT_EQ(dialog.QualityEdit->text(), "123") << "3 characters";
    dialog.QualityTrack->setValue(42);
    EXPECT_EQ(dialog.QualityEdit->text(), "42");
    dialog.Chksetasdefault->setChecked(true);
    // Escape closes the dialog as if OK were pressed, and Choice then pairs the last quality with
    // the check box.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice(), (TJPEGChoice{42, true}));
}

TEST(JPEGDialog, TheBatchQuestionHasItsPromptAndNoCheckBox) {
    TdlgJPEG dialog({"For all the pictures:", 80, false});
    dialog.show();
    // The box is checked while it is hidden, and Choice still reports false: a hidden box does not
    // count.
    dialog.Chksetasdefault->setChecked(true);
    EXPECT_EQ(dialog.PromptLabel->text(), "For all the pictures:");
    EXPECT_TRUE(dialog.Chksetasdefault->isHidden());
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the close box counts as OK";
    EXPECT_EQ(dialog.Choice(), (TJPEGChoice{80, false}));
}

TEST(ResizeDialog, TypingInOneBoxFillsTheOthers) {
    TPixelGraphic edit;
    paint(edit, 1000, 750);
    TCaller caller(edit);
    TdlgResize dialog(caller.Call);
    dialog.show();
    // 333 of 1000 gives 33 % for the width. The aspect lock copies 33 % to the height, and 33 % of
    // 750 is 247.5, shown as 247.
    typeInto(dialog.spnwidth, "333");
    EXPECT_EQ(dialog.spnwidthperc->value(), 33);
    EXPECT_EQ(dialog.spnheightperc->value(), 33);
    EXPECT_EQ(dialog.Spnheight->value(), 247);
    // The toggle recomputes from the width percentage: 33 % of 1000.
    dialog.chkMaintainAspect->setChecked(false);
    EXPECT_EQ(dialog.spnwidth->value(), 330);
    // With the aspect lock off, the height percentage alone moves the height: 50 % of 750 is 375,
    // and the width stays at 330.
    typeInto(dialog.spnheightperc, "50");
    EXPECT_EQ(dialog.Spnheight->value(), 375);
    EXPECT_EQ(dialog.spnwidth->value(), 330);
    EXPECT_EQ(dialog.Model().HeightPixels(), 375);
}

TEST(ResizeDialog, AWidthPastTheBoxesIsShownAsItIs) {
    TPixelGraphic edit;
    paint(edit, 12000, 3);
    TCaller caller(edit);
    TdlgResize dialog(caller.Call);
    // The width box shows the picture's 12000 as it is, and since nothing was changed the model
    // wants no resize.
    EXPECT_EQ(dialog.spnwidth->value(), 12000);
    EXPECT_FALSE(dialog.Model().ResizeWanted());
}

TEST(ResizeDialog, OKResamplesAsAJobWhileTheDialogStaysOpen) {
    TPixelGraphic edit;
    paint(edit, 1000, 750);
    TCaller caller(edit);
    TdlgResize dialog(caller.Call);
    // Halving gives 500 x 375 from the 1000 x 750 picture.
    dialog.spnwidthperc->setValue(50);
    std::vector<int> widthsWhileWorking;
    int heldControls = 0;
    // Runs at every gauge report. It records the edit image's width and counts the reports for
    // which the dialog was working, visible, and had OK and the width box disabled.
    caller.Gauge.WhileShown = [&] {
        widthsWhileWorking.push_back(edit.Width());
        heldControls += dialog.Working() && !dialog.btnOK->isEnabled() &&
                        !dialog.spnwidth->isEnabled() && dialog.isVisible();
    };
    EXPECT_EQ(execPressingOK(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(edit.Width(), 500);
    EXPECT_EQ(edit.Height(), 375);
    ASSERT_GT(caller.Gauge.Shown.size(), 1u) << "progress arrives from the worker";
    // Every report found the controls held, not only some of them.
    EXPECT_EQ(heldControls, int(caller.Gauge.Shown.size()));
    EXPECT_EQ(widthsWhileWorking, std::vector<int>(widthsWhileWorking.size(), 1000))
        << "the edit image is replaced only when the job is done";
    EXPECT_EQ(caller.Gauge.Hidden, 1);
}

// 9999 % of 60000 is far beyond the size the dialog allows. It shows one Error prompt, still
// closes with Accepted, leaves every pixel as it was and hides the gauge exactly once.
TEST(ResizeDialog, ASizeBeyondTheCapIsToldAndLeavesThePicture) {
    TPixelGraphic edit;
    paint(edit, 60000, 4);
    TCaller caller(edit);
    TdlgResize dialog(caller.Call);
    dialog.spnwidthperc->setValue(9999);
    EXPECT_EQ(execPressingOK(dialog), QDialog::Accepted) << "the dialog closes with OK";
    EXPECT_FALSE(dialog.Changed());
    ASSERT_EQ(caller.Prompter.Shown().size(), 1u);
    EXPECT_EQ(std::get<TPrompt>(caller.Prompter.Shown()[0]).Kind, TPromptKind::Error);
    EXPECT_FALSE(caller.Prompter.ShownTexts()[0].isEmpty());
    EXPECT_EQ(edit.Width(), 60000);
    EXPECT_EQ(edit.GetPixelColor(7, 2), PGColor(14, 6, 100));
    EXPECT_EQ(caller.Gauge.Hidden, 1);
}

TEST(ResizeDialog, OKAtAHundredPercentClosesWithoutAJob) {
    TPixelGraphic edit;
    paint(edit, 1000, 750);
    TCaller caller(edit);
    TdlgResize dialog(caller.Call);
    // 1005 in a 1000-wide picture still sits at 100 %, so no resize is wanted, OK closes the
    // dialog at once and the gauge is never shown.
    dialog.spnwidth->setValue(1005);
    EXPECT_EQ(execPressingOK(dialog), QDialog::Accepted);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(edit.Width(), 1000);
    EXPECT_TRUE(caller.Gauge.Shown.empty());
}

// An edit dialog whose work goes on until it is asked to stop.
class TStallingDialog : public TEditDialog {
public:
    // Only the base dialog's button box is laid out, which gives OK, Cancel and Help with no
    // controls of its own.
    explicit TStallingDialog(const TEditCall& call) : TEditDialog(call, 1) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Buttons);
    }

protected:
    // The operation makes a 2 x 2 copy and reports step 1 of 2 every millisecond until the
    // progress callback sets abort. It only ends when Cancel stops it, and then returns the copy.
    std::optional<TEditOperation> Operation() override {
        return [](const TPixelGraphic& source, const TPGProgressEvent& progress) {
            auto copy = NewImageLike(source, 2, 2);
            for (bool abort = false; !abort;) {
                progress(*copy, 1, 2, abort);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return copy;
        };
    }
};

TEST(EditDialog, CancelDuringTheJobStopsItAndKeepsTheDialogOpen) {
    TPixelGraphic edit;
    paint(edit, 8, 6);
    TCaller caller(edit);
    TStallingDialog dialog(caller.Call);
    QPushButton* cancel = dialog.Buttons->button(QDialogButtonBox::Cancel);
    bool cancelEnabled = false;
    // At the worker's first report this checks that Cancel is enabled while the job runs, then
    // presses it.
    caller.Gauge.WhileShown = [&] {
        if (caller.Gauge.Shown.size() != 2) return; // the first report from the worker
        cancelEnabled = cancel->isEnabled();
        cancel->click();
    };
    bool openAfterStop = false;
    // The hide comes at the end of the stopped job. The check is deferred one turn so the dialog
    // can finish ending the job; it then expects the dialog still open, not working and with OK
    // enabled again. The reject that follows is what ends exec with Rejected.
    caller.Gauge.WhenHidden = [&] {
        QTimer::singleShot(0, &dialog, [&] {
            openAfterStop = dialog.isVisible() && !dialog.Working() && dialog.btnOK->isEnabled();
            dialog.reject();
        });
    };
    EXPECT_EQ(execPressingOK(dialog), QDialog::Rejected);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_TRUE(openAfterStop);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(edit.Width(), 8);
    EXPECT_EQ(caller.Gauge.Hidden, 1);
}

TEST(EditDialog, HelpOpensEachDialogsTopicAndIsOffWithoutHelp) {
    TPixelGraphic edit;
    paint(edit, 20, 10);
    TCaller caller(edit);
    // The JPEG dialog takes the help callback as its third argument; the other dialogs take it
    // from the call.
    TdlgJPEG jpeg({QString(), 85, true}, nullptr, caller.Call.Help);
    Tdlgrotate rotate(caller.Call);
    TdlgResize resize(caller.Call);
    Tdlgcrop crop(caller.Call, TCropPurpose::Crop);
    for (QPushButton* help : {jpeg.btnHelp, rotate.btnHelp, resize.btnHelp, crop.btnHelp}) {
        EXPECT_EQ(help->text(), "Help");
        help->click();
    }
    // Each dialog's Help opens its own topic, recorded in the order the buttons were clicked.
    EXPECT_EQ(caller.Topics, (std::vector<int>{603, 605, 606, 607}));

    // Dialogs built from now on get no help callback and show Help disabled. The dialogs built
    // earlier are not used again.
    caller.Call.Help = nullptr;
    TdlgJPEG noJpeg({QString(), 85, true});
    Tdlgrotate noRotate(caller.Call);
    EXPECT_FALSE(noJpeg.btnHelp->isEnabled());
    EXPECT_FALSE(noRotate.btnHelp->isEnabled());
}

TEST(RotateDialog, OKNeedsAnAngleOnlyForARotation) {
    TPixelGraphic edit;
    TCaller caller(edit);
    Tdlgrotate dialog(caller.Call);
    dialog.show();
    // A new dialog proposes 90 degrees.
    EXPECT_EQ(dialog.Angle(), 90);
    typeInto(dialog.edtrotate, "-359");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.Angle(), -359);
    typeInto(dialog.edtrotate, "abc");
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    // A flip needs no angle, so OK comes back on even though the box still holds "abc".
    dialog.rdbFlipVert->setChecked(true);
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.Choice(), TTransformChoice::FlipVertical);
    // Clicking the label selects Rotate and focuses the box. OK goes off again because the text
    // still holds no angle.
    QTest::mouseClick(dialog.lbldegrees, Qt::LeftButton);
    EXPECT_EQ(dialog.Choice(), TTransformChoice::Rotate);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), dialog.edtrotate) << "the label puts the angle up for typing";
    QTest::mouseClick(dialog.lbldegrees, Qt::LeftButton);
    EXPECT_EQ(dialog.Choice(), TTransformChoice::Rotate) << "a second click keeps a choice";
}

TEST(RotateDialog, TheArrowsStepByAQuarterTurnWithinTheRange) {
    TPixelGraphic edit;
    TCaller caller(edit);
    Tdlgrotate dialog(caller.Call);
    dialog.show();
    std::vector<QString> seen;
    // Each Up adds 90 from the initial 90, giving 180 and 270. The next step is cut to 359, and
    // the one after that stays at 359.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
        QTest::keyClick(dialog.edtrotate, key);
        seen.push_back(dialog.edtrotate->text());
    }
    EXPECT_EQ(seen, (std::vector<QString>{"180", "270", "359", "359"}));
    // Down from -300 would give -390, which is cut to -359.
    typeInto(dialog.edtrotate, "-300");
    QTest::keyClick(dialog.edtrotate, Qt::Key_Down);
    EXPECT_EQ(dialog.Angle(), -359);
    typeInto(dialog.edtrotate, "x");
    QTest::keyClick(dialog.edtrotate, Qt::Key_Up);
    EXPECT_EQ(dialog.edtrotate->text(), "x") << "a box without an angle does not step";
}

TEST(RotateDialog, OKTurnsTheEditImageAsAJob) {
    TPixelGraphic edit;
    paint(edit, 30, 20);
    const uint32_t topLeft = edit.GetPixelColor(0, 0);
    TCaller caller(edit);
    Tdlgrotate dialog(caller.Call);
    // -90 turns the 30 x 20 picture into 20 x 30, and the top-left pixel moves to the bottom-left
    // corner at (0, 29).
    typeInto(dialog.edtrotate, "-90");
    EXPECT_EQ(execPressingOK(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.Changed());
    ASSERT_EQ(edit.Width(), 20);
    ASSERT_EQ(edit.Height(), 30);
    EXPECT_EQ(edit.GetPixelColor(0, 29), topLeft) << "a quarter turn counter-clockwise";
    EXPECT_EQ(caller.Gauge.Hidden, 1);

    // This second dialog works on the picture the first one already turned, so its horizontal flip
    // moves that pixel from (0, 29) to (19, 29).
    Tdlgrotate flip(caller.Call);
    flip.rdbFlipHorz->setChecked(true);
    EXPECT_EQ(execPressingOK(flip), QDialog::Accepted);
    EXPECT_TRUE(flip.Changed());
    EXPECT_EQ(edit.GetPixelColor(19, 29), topLeft);
}

TEST(Rotate, DorotateRunsAsTheCallersJob) {
    TPixelGraphic edit;
    paint(edit, 30, 20);
    TGaugeRecord gauge;
    // The job holds the edit image and the gauge; dorotate starts work on it, and OnDone reports
    // the end of that work.
    TEditJob job(edit, gauge.Gauge);
    QEventLoop loop;
    job.OnDone = [&] { loop.quit(); };
    ASSERT_TRUE(dorotate(job, 90));
    // A second request while the first is still running is refused with false.
    EXPECT_FALSE(dorotate(job, 90)) << "one operation at a time";
    EXPECT_EQ(edit.Width(), 30) << "not before the job is done";
    // If OnDone never comes, the loop exits with 1 after ten seconds and the assertion fails
    // instead of hanging.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0);
    EXPECT_EQ(edit.Width(), 20);
    EXPECT_EQ(gauge.Hidden, 1);
}

TEST(Rotate, AJobWithAReceiverHandsTheResultOverAndLeavesTheEditImage) {
    TPixelGraphic edit;
    paint(edit, 30, 20);
    // A job with an empty gauge and an OnResult receiver: the result goes to the receiver, and
    // OnDone is called after it.
    TEditJob job(edit, {});
    std::unique_ptr<TPixelGraphic> received;
    bool receivedBeforeDone = false;
    QEventLoop loop;
    job.OnResult = [&](std::unique_ptr<TPixelGraphic> result) { received = std::move(result); };
    job.OnDone = [&] {
        receivedBeforeDone = received != nullptr;
        loop.quit();
    };
    ASSERT_TRUE(dorotate(job, 90));
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0);
    EXPECT_TRUE(receivedBeforeDone);
    ASSERT_NE(received, nullptr);
    // RotatedCopy turns the picture without a job; its bytes are compared with the worker's
    // result.
    const std::unique_ptr<TPixelGraphic> turned = RotatedCopy(edit, 90);
    ASSERT_EQ(received->Width(), 20);
    ASSERT_EQ(received->Height(), 30);
    EXPECT_EQ(std::memcmp(received->Bits(), turned->Bits(), size_t(turned->ImageSize())), 0);
    EXPECT_EQ(edit.Width(), 30) << "not copied into the edit image";
}

TEST(Rotate, ANegativeAngleTurnsClockwiseByItsComplement) {
    // 3 x 2: a b c / d e f.
    TPixelGraphic edit;
    edit.SetSizeAndFormat(3, 2, pf24Bit);
    // Red is 10, 20 … 60 in reading order, so each pixel can be traced after the turn.
    for (int i = 0; i < 6; ++i) edit.SetPixelColor(i % 3, i / 3, PGColor(10 * (i + 1), 0, 0));
    // -90 and 270 are expected to give the same picture, pixel for pixel.
    const std::unique_ptr<TPixelGraphic> back = RotatedCopy(edit, -90);
    const std::unique_ptr<TPixelGraphic> turned = RotatedCopy(edit, 270);
    // A quarter turn counter-clockwise: c f / b e / a d.
    ASSERT_EQ(back->Width(), 2);
    ASSERT_EQ(back->Height(), 3);
    const uint32_t expected[3][2] = {{30, 60}, {20, 50}, {10, 40}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(PGRed(back->GetPixelColor(x, y)), expected[y][x]) << x << "," << y;
            EXPECT_EQ(back->GetPixelColor(x, y), turned->GetPixelColor(x, y));
        }
}

TEST(Rotate, ANonQuarterAngleEnlargesToHoldTheWholePicture) {
    TPixelGraphic edit;
    paint(edit, 10, 10);
    int reports = 0;
    const std::unique_ptr<TPixelGraphic> turned =
        RotatedCopy(edit, 45, [&](TPixelGraphic&, int, int, bool&) { ++reports; });
    EXPECT_EQ(turned->Width(), 16);
    EXPECT_EQ(turned->Height(), 15);
    EXPECT_GT(reports, 0);
}

TEST(ZoomDialog, TheTrackFollowsTheSpinBoxWithoutWritingBack) {
    TdlgZoom dialog(100, nullptr);
    dialog.show();
    // 700 leaves the track at 200, but the track's change does not write back into the box, which
    // keeps 700.
    typeInto(dialog.spnzoom, "700");
    EXPECT_EQ(dialog.tbrZoom->value(), 200);
    EXPECT_EQ(dialog.spnzoom->value(), 700);
    EXPECT_EQ(dialog.Percent(), 700);
    // Moving the track itself does set the box.
    dialog.tbrZoom->setValue(140);
    EXPECT_EQ(dialog.spnzoom->value(), 300);
}

class CropDialog : public ::testing::Test {
protected:
    // CropShowFullSize is kept across dialogs, so each test resets it before and after. Otherwise
    // the test that checks it would change the next tests.
    CropDialog() {
        CropShowFullSize() = false;
        paint(Edit, 100, 60);
    }
    ~CropDialog() override { CropShowFullSize() = false; }

    // In the order top, left, right, bottom.
    static std::array<int, 4> marginsShown(const Tdlgcrop& d) {
        return {d.SpnCroptop->value(), d.SpnCropleft->value(), d.SpnCropright->value(),
                d.SpnCropbottom->value()};
    }
    // What the picture box shows at (x, y), once the display and the shading are up to date.
    static QColor shownAt(Tdlgcrop& d, int x, int y) {
        // The grab covers the whole viewport, so the picture box's position is added to place (x,
        // y) on the picture.
        return d.PGImage1->viewport()->grab().toImage().pixelColor(d.PGImage1->PicBox().pos() +
                                                                   QPoint(x, y));
    }

    // Edit is declared before Caller so that it exists when Caller is given it.
    TPixelGraphic Edit;
    TCaller Caller{Edit};
};

TEST_F(CropDialog, OpensWithATenthCutOffEachSide) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
    EXPECT_EQ(dialog.windowTitle(), "Crop Image");
    // A tenth of 60 is 6 for the top and the bottom, and a tenth of 100 is 10 for the sides. The
    // rectangle is given as left, top, right, bottom.
    EXPECT_EQ(marginsShown(dialog), (std::array<int, 4>{6, 10, 10, 6}));
    EXPECT_EQ(dialog.SelectionRect(), (TPGRect{10, 6, 90, 54}));
    // Top 50 with bottom 6 would leave 4 rows. The bottom margin drops to 5, leaving rows 50 to
    // 55.
    dialog.SpnCroptop->setValue(50);
    EXPECT_EQ(dialog.SpnCropbottom->value(), 5);
    EXPECT_EQ(dialog.SelectionRect(), (TPGRect{10, 50, 90, 55}));
}

TEST_F(CropDialog, ADragWritesTheMarginsAndAClickLeavesThem) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.PGImage1->PicBox().size(), QSize(100, 60)) << "shown at full size";
    // These margins move the selection's corner to (70, 40), away from (5, 5), so the press below
    // starts a new selection.
    dialog.SpnCroptop->setValue(40);
    dialog.SpnCropleft->setValue(70);
    TPicBox& box = dialog.PGImage1->PicBox();
    QTest::mousePress(&box, Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(&box, {30, 20});
    QTest::mouseMove(&box, {50, 30});
    QTest::mouseRelease(&box, Qt::LeftButton, {}, {50, 30});
    // The rectangle includes the release pixel, so right and bottom are 51 and 31. The margins
    // follow as 100 - 51 = 49 and 60 - 31 = 29.
    EXPECT_EQ(dialog.SelectionRect(), (TPGRect{5, 5, 51, 31}));
    EXPECT_EQ(marginsShown(dialog), (std::array<int, 4>{5, 5, 49, 29}));

    // A click without a drag leaves both the selection and the margins alone.
    QTest::mouseClick(&box, Qt::LeftButton, {}, {95, 57});
    EXPECT_EQ(marginsShown(dialog), (std::array<int, 4>{5, 5, 49, 29}));
    EXPECT_EQ(dialog.SelectionRect(), (TPGRect{5, 5, 51, 31}));
}

TEST_F(CropDialog, TheShadingTimerGreysThePictureOutsideTheSelection) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Each margin change starts the single-shot 4 ms shading timer; the picture is shaded only
    // after it fires.
    dialog.SpnCropleft->setValue(30);
    EXPECT_TRUE(dialog.tmrShade->isActive());
    EXPECT_TRUE(dialog.tmrShade->isSingleShot());
    EXPECT_EQ(dialog.tmrShade->interval(), 4);
    QTRY_VERIFY(!dialog.tmrShade->isActive());
    // The packed colour keeps red in the low byte and blue in the high byte.
    const QColor inside(Edit.GetPixelColor(50, 30) & 0xFF, (Edit.GetPixelColor(50, 30) >> 8) & 0xFF,
                        Edit.GetPixelColor(50, 30) >> 16);
    QTRY_COMPARE(shownAt(dialog, 50, 30), inside);
    // With left 30, top 6, right 90 and bottom 54, the three points lie outside the selection.
    EXPECT_EQ(shownAt(dialog, 20, 30), CropShadeColor) << "left of the selection";
    EXPECT_EQ(shownAt(dialog, 50, 2), CropShadeColor) << "above it";
    EXPECT_EQ(shownAt(dialog, 98, 58), CropShadeColor) << "beyond its corner";
}

TEST_F(CropDialog, TheRedEyePickerShadesNothing) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::RedEye);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Remove Red Eye");
    EXPECT_EQ(dialog.lblHint->text(), "Drag the selection rectangle tightly over the red eye(s):");
    QTRY_VERIFY(!dialog.tmrShade->isActive());
    // (30, 58) lies below the default selection, which ends at 54, and still shows its own colour.
    const uint32_t c = Edit.GetPixelColor(30, 58);
    QTRY_COMPARE(shownAt(dialog, 30, 58), QColor(PGRed(c), PGGreen(c), PGBlue(c)));
}

TEST_F(CropDialog, ShowFullSizeIsKeptForTheRun) {
    {
        Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
        EXPECT_FALSE(dialog.chkshowfullsize->isChecked());
        EXPECT_EQ(dialog.PGImage1->Stretch(), sShrinkKAR);
        // Accepting with the box checked keeps full size for the next dialog, which then opens
        // with it checked and with no stretch.
        dialog.chkshowfullsize->setChecked(true);
        dialog.accept();
    }
    Tdlgcrop next(Caller.Call, TCropPurpose::Crop);
    EXPECT_TRUE(next.chkshowfullsize->isChecked());
    EXPECT_EQ(next.PGImage1->Stretch(), sNeverKAR);
}

TEST_F(CropDialog, AnAspectLockHoldsWhileTheSelectionIsDrawn) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The 1:1 lock makes the current selection square at once.
    dialog.cbxAspect->setCurrentIndex(dialog.cbxAspect->findText("1:1"));
    const TPGRect locked = dialog.SelectionRect();
    EXPECT_EQ(locked.Width(), locked.Height());
    dialog.SpnCroptop->setValue(50); // clear the way for a new selection
    TPicBox& box = dialog.PGImage1->PicBox();
    QTest::mousePress(&box, Qt::LeftButton, {}, {2, 2});
    QTest::mouseMove(&box, {20, 10});
    QTest::mouseMove(&box, {40, 12});
    QTest::mouseRelease(&box, Qt::LeftButton, {}, {40, 12});
    // The drag from (2, 2) to (40, 12) is 39 wide. The lock makes it 39 high as well, ending at
    // 41, so the margins become 100 - 41 = 59 and 60 - 41 = 19.
    EXPECT_EQ(dialog.SelectionRect(), (TPGRect{2, 2, 41, 41}));
    EXPECT_EQ(marginsShown(dialog), (std::array<int, 4>{2, 2, 59, 19}));
}

TEST_F(CropDialog, OKCropsAsAJobAndThePickerChangesNothing) {
    Tdlgcrop dialog(Caller.Call, TCropPurpose::Crop);
    // Margins of 5, 20, 30 and 15 leave 50 x 40, with the pixel at (20, 5) becoming the new (0,
    // 0).
    dialog.SpnCroptop->setValue(5);
    dialog.SpnCropleft->setValue(20);
    dialog.SpnCropright->setValue(30);
    dialog.SpnCropbottom->setValue(15);
    const uint32_t corner = Edit.GetPixelColor(20, 5);
    EXPECT_EQ(execPressingOK(dialog), QDialog::Accepted);
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(Edit.Width(), 50);
    EXPECT_EQ(Edit.Height(), 40);
    EXPECT_EQ(Edit.GetPixelColor(0, 0), corner);
    EXPECT_EQ(Caller.Gauge.Hidden, 1);

    Tdlgcrop picker(Caller.Call, TCropPurpose::RedEye);
    EXPECT_EQ(execPressingOK(picker), QDialog::Accepted);
    EXPECT_FALSE(picker.Changed());
    EXPECT_EQ(Edit.Width(), 50);
    // The picker opens on the cropped 50 x 40 picture with a tenth off each side, 5 and 4, and OK
    // leaves the picture as it is.
    EXPECT_EQ(picker.SelectionRect(), (TPGRect{5, 4, 45, 36}));
}

TEST(Crop, CutsTheRectangleTheMarginsLeave) {
    TPixelGraphic edit;
    paint(edit, 100, 60);
    // Margins in the order top, left, right, bottom: 100 - 20 - 30 = 50 wide and 60 - 5 - 15 = 40
    // high. (0, 0) comes from (20, 5), giving PGColor(40, 15, 100), and (49, 39) comes from (69,
    // 44), giving PGColor(138, 132, 100).
    const std::unique_ptr<TPixelGraphic> cropped = CroppedCopy(edit, {5, 20, 30, 15});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->Width(), 50);
    EXPECT_EQ(cropped->Height(), 40);
    EXPECT_EQ(cropped->GetPixelColor(0, 0), PGColor(40, 15, 100));
    EXPECT_EQ(cropped->GetPixelColor(49, 39), PGColor(138, 132, 100));
    // A top and a bottom margin of 30 take all 60 rows, so no copy is returned.
    EXPECT_FALSE(CroppedCopy(edit, {30, 0, 0, 30})) << "nothing would be left";
}

} // namespace
