// The full-screen thumbnails: the grid leaves its panel for a window of its own over the whole
// screen and comes back to it, its list, selection and current item untouched.

#include "frm_main.h"

#include "thumb_grid.h"
#include "window_layout.h"

#include <QMouseEvent>

namespace {

constexpr int FilenamesMode = 0;
constexpr int ThumbnailsMode = 2;

} // namespace

void TfrmMain::mkFSThumbsClick(const TCommand&) {
    setFSThumbs(!FSThumbs());
}

// Filenames show as thumbnails for the time; the setting itself stays.
void TfrmMain::setFSThumbs(bool on) {
    if (on == FSThumbs()) return;
    if (!on) return FThumbView->accept();
    if (FState.Settings.ThumbMode == FilenamesMode) ApplyThumbMode(ThumbnailsMode);
    FThumbView = new TdlgThumbView(*FFileBox, *this);
    FThumbView->OnClosed = [this] { ThumbViewClosed(); };
    FThumbView->ShowOverScreen();
    FFileBox->Rebuild(true, true);
}

// The grid goes back to the panel the layout gives it; the current item is shown.
void TfrmMain::ThumbViewClosed() {
    FThumbView->deleteLater();
    FThumbView = nullptr;
    PlaceImageAndGrid(LayoutArrangement(FLayout).ImageAndGridSwapped && !FullScreen());
    ApplyThumbMode(FState.Settings.ThumbMode);
    FFileBox->Rebuild(true, true);
    FFileBox->setFocus();
    ShowImage(true, false);
}

// A double click on an item closes the thumbnails.
bool TfrmMain::FilterThumbViewDoubleClick(QObject* watched, QEvent* event) {
    if (!FThumbView || watched != FFileBox->viewport()) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (FFileBox->ItemAt(at) < 0) return false;
    setFSThumbs(false);
    return true;
}
