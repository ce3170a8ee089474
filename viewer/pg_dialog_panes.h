#pragma once
// The two panes beside the file dialogs' controls: the preview with its progress clock and the
// file's information. They only show what the dialog hands them.

#include "pixel_graphic.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

// A sunken frame holding the preview centred at its device pixels, or the progress clock while
// the preview is being made.
class TPGPreviewPane : public QWidget {
public:
    explicit TPGPreviewPane(QWidget* parent = nullptr);

    // The area a preview may fill, in device pixels: the pane less 2 pixels of frame each side.
    QSize AreaInDevicePixels() const;
    const TPixelGraphic* Picture() const { return FPicture.get(); }
    void SetPicture(std::unique_ptr<TPixelGraphic> picture);
    struct TClock {
        int Stage, Percent;
    };
    const std::optional<TClock>& Clock() const { return FClock; }
    void SetClock(std::optional<TClock> clock);
    void SetClockColors(QColor face, QColor line) { FClockFace = face, FClockLine = line; }
    void Clear();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintFrame(QPainter& painter);
    void paintPicture(QPainter& painter);
    void paintClock(QPainter& painter);

    std::unique_ptr<TPixelGraphic> FPicture;
    std::optional<TClock> FClock;
    QColor FClockFace, FClockLine;
};

// The file's information, line k of n at k / n of the pane's height.
class TPGInfoPane : public QWidget {
public:
    explicit TPGInfoPane(QWidget* parent = nullptr);
    const QStringList& Lines() const { return FLines; }
    void SetLines(QStringList lines);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList FLines;
};
