/*
 * Turns the grid's requests into background jobs, and the jobs' answers into cache entries.
 * Request builds one TThumbRequest per path through requestFor, which reads the settings and the
 * disk index, and submits it through FOwner. FJobs maps a path to its live job and FPathOfJob maps
 * the job id back; Request, cancelAll and deletethumb keep the two in step. A finished job comes
 * back as an event on this object's thread: event drops the bookkeeping, and finished records the
 * result in the disk index, the dimension list and the ring before OnThumbReady is called.
 */
#include "thumb_producer.h"

#include "thumb_files.h"

#include <QFileInfo>

#include <algorithm>

// A mask entry is compared as whole text, not as a wildcard. Example: masks "*.jpg;*.bmp;" and
// path "a.JPG" give the suffix "JPG", and "*.JPG" equals "*.jpg" when case is ignored, so the
// answer is true. A file without an extension is refused unless the masks accept every file.
bool ThumbFormatSupported(const QString& supportedFormats, const QString& path) {
    const QString masks = supportedFormats.trimmed();
    if (masks.isEmpty() || masks == QLatin1String("*.*") || masks == QLatin1String("*.*;"))
        return true;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return false;
    const QStringList entries = masks.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(), [&](const QString& entry) {
        return entry.trimmed().compare(QStringLiteral("*.") + suffix, Qt::CaseInsensitive) == 0;
    });
}

TThumbProducer::TThumbProducer(TBackgroundWorker& pool) : FOwner(*this, pool) {}

TThumbProducer::~TThumbProducer() {
    FOwner.StopAll();
    Flush();
}

// Pending jobs carry requests built from the old settings, so they are cancelled before the new
// settings are stored; the ring is left as it is.
void TThumbProducer::SetSettings(const TThumbSettings& settings) {
    cancelAll();
    FSettings = settings;
}

// Once both maps are cleared, a finished event still on its way finds no path in FPathOfJob and
// leaves FJobs alone.
void TThumbProducer::cancelAll() {
    for (const TJobHandle& job : FJobs) job.Cancel();
    FJobs.clear();
    FPathOfJob.clear();
}

// Reads the disk index here, so the job only gets names and never touches the index itself. An
// unsupported file, or a disabled disk cache, gets no CacheFolder and its thumbnail stays in
// memory. CachedFile is looked up under the name built with the file's current modification time;
// when RegularFileStamp answers nothing, CachedFile stays empty.
TThumbRequest TThumbProducer::requestFor(const QString& path) {
    TThumbRequest request;
    request.Path = path;
    request.Box = FSettings.Box;
    request.Supported = ThumbFormatSupported(FSettings.SupportedFormats, path);
    request.ErrorThumb = FSettings.ErrorThumb;
    request.NonSupportedFormatThumb = FSettings.NonSupportedFormatThumb;
    request.SharedRoot = FSettings.SharedRoot;
    request.WriteShared = FSettings.WriteSharedThumbnails;
    request.Colours256 = FSettings.Colours256;
    request.Naming = {FSettings.Box.width(), FSettings.Box.height(), std::nullopt,
                      FSettings.JPEGThumbnails, FSettings.NoThumbnailExt};
    if (!request.Supported || !FDisk.Enabled()) return request;
    request.CacheFolder = FDisk.Folder();
    if (std::optional<TFileStamp> stamp = RegularFileStamp(path)) {
        TThumbNameParts today = request.Naming;
        today.MTime = stamp->MTime;
        request.CachedFile = FDisk.Lookup(path, ThumbCacheName(path, today)).value_or(QString());
    }
    return request;
}

// Replaces the wanted set with this list. Priority falls with position: of three paths, the first
// gets 3 and the last gets 1. A path already in the ring, or one seen earlier in this list, is
// skipped. A path whose job came from an earlier call keeps that job, with the new priority but
// its old generation. Every other old job is cancelled, and FJobs becomes exactly the kept set.
void TThumbProducer::Request(const QStringList& paths, uint64_t generation) {
    QHash<QString, TJobHandle> kept;
    const int count = static_cast<int>(paths.size());
    for (int i = 0; i < count; ++i) {
        const QString& path = paths[i];
        const int priority = count - i; // earlier in the list runs first
        if (kept.contains(path) || FRing.Lookup(path)) continue;
        if (auto running = FJobs.find(path); running != FJobs.end()) {
            running->SetPriority(priority);
            kept.insert(path, *running);
            continue;
        }
        TThumbRequest request = requestFor(path);
        // The lambda captures only its own request, nothing of this object; the stop callback
        // forwards the job context's stop flag.
        TJobHandle job = FOwner.Submit(
            [request = std::move(request)](TJobContext& context) {
                return MakeThumbnail(request, [&context] { return context.StopRequested(); });
            },
            {.Generation = generation, .Priority = priority});
        FPathOfJob.insert(job.Id(), path);
        kept.insert(path, job);
    }
    for (auto it = FJobs.begin(); it != FJobs.end(); ++it)
        if (!kept.contains(it.key())) {
            it->Cancel();
            FPathOfJob.remove(it->Id());
        }
    FJobs = std::move(kept);
}

// Other events go to QObject. The job id is taken out of FPathOfJob whatever the job's outcome,
// and FJobs loses the path only while it still holds this very job id. Only a Done job that
// carries a TThumbResult reaches finished; a job in any other state just clears its bookkeeping.
bool TThumbProducer::event(QEvent* event) {
    if (event->type() != TJobFinishedEvent::EventType()) return QObject::event(event);
    auto* done = static_cast<TJobFinishedEvent*>(event);
    const QString path = FPathOfJob.take(done->JobId());
    if (!path.isNull() && FJobs.value(path).Id() == done->JobId()) FJobs.remove(path);
    if (done->State() == TJobState::Done)
        if (auto* result = done->Result<TThumbResult>()) finished(*result, done->Generation());
    return true;
}

// The written cache file is recorded first. The dimensions are stored only when both the time and
// the text are known. The ring entry comes next, flagged when the result is an error thumbnail.
// The listener is called last, so that a repaint finds the thumbnail in the ring.
void TThumbProducer::finished(const TThumbResult& result, uint64_t generation) {
    if (!result.WrittenName.isEmpty()) FDisk.Record(result.Path, result.WrittenName);
    if (result.MTime && !result.Dimensions.isEmpty())
        FDimensions.Store(result.Path, result.Dimensions, *result.MTime);
    FRing.Store(result.Path, {result.Thumb, result.Kind == TThumbKind::Error});
    if (OnThumbReady) OnThumbReady(result.Path, generation);
}

void TThumbProducer::Invalidate(const QString& path, TCacheKind kind) {
    // Memory covers Memory and Both; disk covers Disk and Both.
    const bool memory = kind != TCacheKind::Disk, disk = kind != TCacheKind::Memory;
    if (path.isEmpty()) {
        if (memory) FRing.Clear();
        if (disk) FDisk.Clear();
        return;
    }
    if (memory) FRing.Invalidate(path);
    if (disk) FDisk.Remove(path);
}

void TThumbProducer::deletethumb(const QString& path) {
    // The job is dropped from both maps, so its finished event no longer finds a path.
    if (auto job = FJobs.find(path); job != FJobs.end()) {
        job->Cancel();
        FPathOfJob.remove(job->Id());
        FJobs.erase(job);
    }
    Invalidate(path, TCacheKind::Both);
    FDimensions.Remove(path);
}

void TThumbProducer::Flush() {
    FDisk.Save();
    FDimensions.Flush();
}
