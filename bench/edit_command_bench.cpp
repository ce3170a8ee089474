// The rotate 90 command on a 6000 x 4000 picture as the main window runs it: the edit image
// copied from the picture control, turned on the background worker, taken back by the control;
// beside the bare rotation. Goal: the command at most 1.3 times the bare rotation.

#include "dlg_rotate.h"
#include "edit_model.h"
#include "pg_image.h"
#include "scripted_prompter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Matches the 6000 x 4000 in the case names.
constexpr int pictureW = 6000, pictureH = 4000;

// Builds a synthetic picture, so no input file is needed. Every one of the 3 x 6000 bytes of each
// row is set to x*7 + y*13 truncated to 8 bits: at x 1 and y 1 the byte is 20.
std::unique_ptr<TPixelGraphic> Photo() {
    auto picture = std::make_unique<TPixelGraphic>();
    picture->SetSizeAndFormat(pictureW, pictureH, pf24Bit);
    for (int y = 0; y < pictureH; ++y) {
        uint8_t* row = picture->ScanLine(y);
        for (int x = 0; x < 3 * pictureW; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
    return picture;
}

// The picture control stands for the image area; nothing else of the window takes part.
class TControlDisplay : public TEditDisplay {
public:
    explicit TControlDisplay(TPGImage& image) : FImage(image) {}
    bool Editable() const override { return true; }
    QString CurrentFile() const override { return QStringLiteral("/pics/photo.jpg"); }
    int FastFactor() const override { return 1; }
    bool PaletteScreen() const override { return false; }
    // The picture is copied out of the control, so this copy counts in the command's time.
    std::unique_ptr<TPixelGraphic> CopyPicture() override {
        auto copy = std::make_unique<TPixelGraphic>();
        copy->Assign(FImage.PixelGraphic());
        return copy;
    }
    // The turned picture replaces the control's picture by ownership.
    void InstallPicture(std::unique_ptr<TPixelGraphic> picture) override {
        FImage.AdoptPixelGraphic(std::move(picture));
    }
    void ShowImageChanged(bool) override {}
    void BeginCommand() override {}
    void EndCommand() override {}
    void ReloadCurrent() override {}
    void deletethumb(const QString&) override {}
    void RereadFolder() override {}

private:
    TPGImage& FImage;
};

// Model must be set before a command runs, because both job callbacks dereference it. Ended must
// also be set, because OnDone calls it.
class TRotationTools : public TEditTools {
public:
    TEditModel* Model = nullptr;
    std::function<void()> Ended;
    void CopyToClipboard(TPixelGraphic&) override {}
    bool RunDialog(TEditCommand, TPixelGraphic&) override { return false; }
    std::optional<TPGRect> PickRedEyeArea(TPixelGraphic&) override { return std::nullopt; }
    std::unique_ptr<TPixelGraphic> RemoveRedEye(const TPixelGraphic&, TPGRect) override {
        return nullptr;
    }
    // The job delivers the turned image to the model, then ends the work and calls Ended, which
    // stops the waiting loop in command.
    bool StartRotation(TPixelGraphic& image, int angle) override {
        FJob = std::make_unique<TEditJob>(image, TProgressGauge{});
        FJob->OnResult = [this](std::unique_ptr<TPixelGraphic> turned) {
            Model->ReplaceEditImage(std::move(turned));
        };
        FJob->OnDone = [this] {
            Model->WorkEnded(true);
            Ended();
        };
        return dorotate(*FJob, angle);
    }
    bool StartEffect(TFilterEffect, const TPixelGraphic&) override { return false; }
    void CancelWork() override { FJob.reset(); }
    std::optional<QString> AskSaveFile(const QString&) override { return std::nullopt; }
    bool saveimage(TPixelGraphic&, const QString&) override { return false; }
    int ImageCount(const QString&) override { return 1; }

private:
    std::unique_ptr<TEditJob> FJob;
};

// The control, the model and the tools live for the whole case. Each iteration turns the current
// picture again.
void command(benchmark::State& state) {
    TPGImage image;
    image.AdoptPixelGraphic(Photo());
    TControlDisplay display(image);
    TRotationTools tools;
    TScriptedPrompter prompter;
    TEditModel model(display, tools, prompter);
    tools.Model = &model;
    for (auto _ : state) {
        QEventLoop loop;
        tools.Ended = [&loop] { loop.quit(); };
        model.imageeditbtnclick({TEditCommand::Rotate90});
        // The loop runs only while the model reports the work as running. If the command has
        // already finished, waiting would never return.
        if (model.Running()) loop.exec();
        benchmark::DoNotOptimize(image.PixelGraphic()->Bits());
    }
}

void bare(benchmark::State& state) {
    const std::unique_ptr<TPixelGraphic> picture = Photo();
    for (auto _ : state) {
        // The same source is rotated each time, and the copy is freed at the end of the iteration.
        const std::unique_ptr<TPixelGraphic> rotated = RotatedCopy(*picture, 90);
        benchmark::DoNotOptimize(rotated->Bits());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Forces the offscreen platform so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("edit/rotate90-bare-6000x4000", bare)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("edit/rotate90-command-6000x4000", command)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
