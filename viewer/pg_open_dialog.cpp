/*
 * Adds a preview pane and an information pane to Qt's own file dialog, as an extra column of its
 * grid layout. Each change of the list's selection stops any running preview and restarts a 150 ms
 * single-shot timer. When the timer fires, startPreview copies the dialog's settings into a
 * request and submits PGRunPreviewJob to the background worker, tagged with the current
 * generation. Progress and finish events come back through event() and are dropped unless their
 * generation still matches, so only the newest job reaches the panes. runDialog puts the filter,
 * folder, sidebar and options into the dialog, then reads the chosen file and filter position
 * back.
 */
#include "pg_open_dialog.h"

#include "pg_dialog_panes.h"
#include "prompter.h"
#include "user_folders.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStorageInfo>

#include <algorithm>
#include <chrono>

namespace {

using TPreviewResult = std::unique_ptr<TPixelGraphic>;

// Uses the steady clock so that changes to the wall clock cannot upset the progress throttle.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Home, pictures, the folder being browsed and mounted removable media.
QList<QUrl> sidebarFor(const QString& browsed) {
    // Home and pictures always come first; the browsed folder is added only when one is known.
    QList<QUrl> urls{QUrl::fromLocalFile(HomeFolder()), QUrl::fromLocalFile(PicturesFolder())};
    if (!browsed.isEmpty()) urls << QUrl::fromLocalFile(browsed);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Only ready volumes mounted under /media or /run/media are taken as removable media.
        if (volume.isReady() && (root.startsWith(u"/media/") || root.startsWith(u"/run/media/")))
            urls << QUrl::fromLocalFile(root);
    }
    return urls;
}

// The file the preview is for: the first selected, in the list's order.
QString firstSelected(const QListView& list) {
    // selectedRows comes in selection order, so the lowest row is taken to follow the list's
    // order.
    const QModelIndexList rows = list.selectionModel()->selectedRows();
    // No selection gives an empty path, which startPreview takes as nothing to show.
    if (rows.isEmpty()) return {};
    return std::min_element(
               rows.begin(), rows.end(),
               [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); })
        ->data(QFileSystemModel::FilePathRole)
        .toString();
}

} // namespace

TPGOpenDialog::TPGOpenDialog(TPrompter& prompter, QWidget* parent, TBackgroundWorker& pool)
    : QFileDialog(parent), FPrompter(prompter), FJobs(*this, pool) {
    // Without this the dialog has none of the Qt widgets that the findChild calls below look up by
    // name.
    setOption(DontUseNativeDialog);
    FClockFace = palette().color(QPalette::Button);
    FClockLine = palette().color(QPalette::Dark);
    FFilter = DefaultFilter();
    // The single-shot timer is restarted on every selection change, so a preview starts only once
    // the selection has held for 150 ms.
    FTimer.setSingleShot(true);
    FTimer.setInterval(150);
    connect(&FTimer, &QTimer::timeout, this, [this] { startPreview(); });
    // Without the list view no selection is followed and no preview ever starts.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, list] { selectionChanged(firstSelected(*list)); });
    buildPanel();
    // The name box may be missing; typeChanged and the filterSelected handler both check for null.
    FNameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The type box reports a new index before the dialog replaces the name's extension its own
    // way (which takes "2023.07 Trip" for a name with the extension "07 Trip"), so the name is
    // worked out here and put back once the dialog is done.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::currentIndexChanged, this, [this](int i) { typeChanged(i); });
    // filterSelected arrives after the dialog has rewritten the name, so the text worked out
    // earlier is put back and then forgotten.
    connect(this, &QFileDialog::filterSelected, this, [this] {
        if (FTypeChangeText && FNameBox) FNameBox->setText(*FTypeChangeText);
        FTypeChangeText.reset();
    });
}

TPGOpenDialog::~TPGOpenDialog() = default;

void TPGOpenDialog::buildPanel() {
    const QFontMetrics metrics = fontMetrics();
    // The pane geometry comes from the font metrics, so the panes scale with the dialog font.
    const TPGPaneGeometry geometry = PGPaneGeometry(metrics.averageCharWidth(), metrics.height());
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("previewPanel"));
    FPanel->setFixedSize(geometry.Panel);
    FPreview = new TPGPreviewPane(FPanel);
    FPreview->setGeometry(geometry.Preview);
    FInfo = new TPGInfoPane(FPanel);
    FInfo->setGeometry(geometry.Info);
    // The panel goes into a new column spanning every row. Without a grid layout it stays an
    // unplaced child.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(FPanel, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
}

void TPGOpenDialog::SetOptions(TOpenOptions v) {
    if (!PGHasOption(v, ofShareAware)) {
        FPrompter.Message(TPromptKind::Information,
                          QStringLiteral("TPGOpenDialog.Options and TPGSaveDialog.Options must "
                                         "include ofShareAware!"));
        v |= PGOpenOptions({ofShareAware});
    }
    FOptions = v;
}

void TPGOpenDialog::SetFilter(const QString& filter) {
    FFilter = filter;
}

int TPGOpenDialog::FilterIndex() const {
    return FFilterIndex;
}

void TPGOpenDialog::SetFilterIndex(int index) {
    FFilterIndex = index;
}

TPGDialogFormats TPGOpenDialog::Formats() const {
    return TPGDialogFormats::Open(PGRegistry());
}

std::string TPGOpenDialog::FilterExtension(int index) const {
    // With a custom filter the positions no longer match the registry's formats, so there is no
    // extension and the format count is 0.
    return FUseDefaultFilter ? Formats().ExtensionAt(index) : std::string();
}

int TPGOpenDialog::FilterFormatCount() const {
    return FUseDefaultFilter ? Formats().Count() : 0;
}

QString TPGOpenDialog::DefaultFilter() const {
    return QString::fromStdString(PGRegistry().OpenDialogFilter());
}

bool TPGOpenDialog::Execute() {
    return runDialog();
}

void TPGOpenDialog::applyOptions() {
    // Multi-select takes precedence over the must-exist option.
    if (PGHasOption(FOptions, ofAllowMultiSelect))
        setFileMode(ExistingFiles);
    else if (PGHasOption(FOptions, ofFileMustExist))
        setFileMode(ExistingFile);
    else
        setFileMode(AnyFile);
    // Save as asks itself, once the extension is added.
    setOption(DontConfirmOverwrite, !PGHasOption(FOptions, ofOverwritePrompt));
}

bool TPGOpenDialog::runDialog() {
    // The registry's filter is rebuilt on each run.
    if (FUseDefaultFilter) SetFilter(DefaultFilter());
    const QStringList filters = PGNameFilters(FFilter);
    setNameFilters(filters);
    // FFilterIndex counts from 1: index 2 selects filters[1]. An index out of range leaves the
    // dialog's own choice.
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
        selectNameFilter(filters[FFilterIndex - 1]);
    if (!FInitialDir.isEmpty()) setDirectory(FInitialDir);
    // The sidebar is built after setDirectory, so it lists the folder actually shown.
    setSidebarUrls(sidebarFor(directory().absolutePath()));
    applyOptions();
    if (!FFileName.isEmpty()) selectFile(FFileName);
    // The panes are cleared so that nothing from a previous run shows.
    FPreview->Clear();
    FInfo->SetLines({});
    const bool chosen = exec() == Accepted;
    if (chosen) {
        // Only the first selected file is kept, even with multi-select.
        FFileName = selectedFiles().value(0);
        // A filter not in the list gives indexOf -1, so the stored position becomes 0.
        FFilterIndex = int(filters.indexOf(selectedNameFilter())) + 1;
    }
    return chosen;
}

void TPGOpenDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    const QScreen* where = parentWidget() ? parentWidget()->screen() : screen();
    // The dialog is moved after the base showEvent, once frameGeometry has its size, within the
    // available area of the parent's screen or else its own.
    if (where) move(PGDialogPosition(where->availableGeometry(), frameGeometry().size()));
}

void TPGOpenDialog::done(int result) {
    // Closing stops the timer and the preview, so no job starts after exec returns and late
    // answers are dropped.
    FTimer.stop();
    stopPreview();
    QFileDialog::done(result);
}

void TPGOpenDialog::selectionChanged(const QString& path) {
    FTimer.stop();
    stopPreview();
    FSelected = path;
    FTimer.start();
}

// The running preview is asked to stop and its answers are dropped by their generation. It is
// not waited for: it reads nothing of the dialog, and a file on a hung mount must not hang the
// window; the owner joins it when the dialog goes.
void TPGOpenDialog::stopPreview() {
    // The generation is bumped first, so events the old job has already queued fail the check in
    // progressArrived and previewFinished.
    ++FGeneration;
    if (FJob) FJob.Cancel();
    FJob = {};
    FPreview->Clear();
    FInfo->SetLines({});
}

int TPGOpenDialog::previewDepth() const {
    // An explicit depth wins; otherwise the screen's depth is used, or 24 when there is no screen.
    if (FScreenDepth > 0) return FScreenDepth;
    return screen() ? screen()->depth() : 24;
}

void TPGOpenDialog::startPreview() {
    stopPreview();
    if (FSelected.isEmpty()) return;
    TPGPreviewRequest request;
    // encodeName turns the path into the local 8-bit file-name encoding.
    request.File = QFile::encodeName(FSelected).toStdString();
    const QSize area = FPreview->AreaInDevicePixels();
    request.AreaWidth = area.width();
    request.AreaHeight = area.height();
    request.StretchMode = FStretchMode;
    request.Palette8BitSys24BitGraphic = FPalette24;
    request.Palette8BitSys8BitGraphic = FPalette8;
    request.ScreenDepth = previewDepth();
    request.PixelLimit = PGPreviewPixelLimit;
    ++FPreviewsStarted;
    FJob = FJobs.Submit(
        [request, readers = FReaders](TJobContext& context) {
            const TPGPreviewSink sink{
                [&](const TPGImageInfo& info) { context.Progress(0, 0, info); },
                [&](int stage, int percent) { context.Progress(stage, percent); },
                [&] { return context.StopRequested(); }, steadyMs};
            return PGRunPreviewJob(request, readers, sink);
        },
        {.Generation = FGeneration});
}

bool TPGOpenDialog::event(QEvent* event) {
    // Job progress and finish reach the dialog as events and are consumed here; all other events
    // go to QFileDialog.
    if (event->type() == TJobProgressEvent::EventType()) {
        progressArrived(static_cast<TJobProgressEvent&>(*event));
        return true;
    }
    if (event->type() == TJobFinishedEvent::EventType()) {
        previewFinished(static_cast<TJobFinishedEvent&>(*event));
        return true;
    }
    return QFileDialog::event(event);
}

void TPGOpenDialog::progressArrived(const TJobProgressEvent& event) {
    if (event.Generation() != FGeneration) return;
    // A progress event with an image-info payload carries the information, not a clock step.
    if (const auto* info = event.Payload<TPGImageInfo>()) {
        if (FShowInfo) FInfo->SetLines(PGInfoLines(*info));
        return;
    }
    if (FClockVisible) {
        // The colours are set on each step, so a colour changed during a run applies at the next
        // step.
        FPreview->SetClockColors(FClockFace, FClockLine);
        FPreview->SetClock(TPGPreviewPane::TClock{event.Stage(), event.Percent()});
    }
}

// Every job ends here, whichever way: the clock goes, and only a picture takes its place.
void TPGOpenDialog::previewFinished(TJobFinishedEvent& event) {
    if (event.Generation() != FGeneration) return;
    FJob = {};
    FPreview->SetClock(std::nullopt);
    auto* picture = event.Result<TPreviewResult>();
    // Only a Done state with a non-null picture fills the pane; a stopped, failed or empty job
    // leaves it blank.
    if (event.State() == TJobState::Done && picture && *picture)
        FPreview->SetPicture(std::move(*picture));
}

void TPGOpenDialog::typeChanged(int comboIndex) {
    // This acts only in a visible save dialog that has a name box and single selection.
    if (!IsSave() || !isVisible() || !FNameBox || PGHasOption(FOptions, ofAllowMultiSelect)) return;
    // The combo counts from 0, filter positions from 1.
    const std::string extension = FilterExtension(comboIndex + 1);
    if (extension.empty()) return;
    const QString folder = directory().absolutePath();
    const QString path = QDir(folder).absoluteFilePath(FNameBox->text());
    // A folder keeps its name, also against the dialog's own rewrite.
    FTypeChangeText =
        PGTypeChangeText(path, folder, QString::fromStdString(extension), QFileInfo(path).isDir())
            .value_or(FNameBox->text());
    FNameBox->setText(*FTypeChangeText);
}

TPGSaveDialog::TPGSaveDialog(TPrompter& prompter, QWidget* parent, TBackgroundWorker& pool)
    : TPGOpenDialog(prompter, parent, pool) {
    // The accept mode is set first, so IsSave holds from construction on.
    setAcceptMode(AcceptSave);
    SetFilter(DefaultFilter());
}

TPGDialogFormats TPGSaveDialog::Formats() const {
    return TPGDialogFormats::Save(PGRegistry());
}

QString TPGSaveDialog::DefaultFilter() const {
    return QString::fromStdString(PGRegistry().SaveDialogFilter());
}

bool TPGSaveDialog::Execute() {
    if (UseDefaultFilter()) {
        SetFilter(DefaultFilter());
        // Position 0 means the name's extension matched no format, and the stored index is kept.
        if (const int position = Formats().PositionOf(FileName())) SetFilterIndex(position);
    }
    const bool chosen = runDialog();
    // The extension of the stored filter position is applied to FileName whatever runDialog
    // returned.
    const std::string extension = FilterExtension(FilterIndex());
    if (!extension.empty() && !FileName().isEmpty())
        SetFileName(PGWithExtension(FileName(), QString::fromStdString(extension)));
    return chosen;
}
