/*
 * Builds the Qt form for one effect dialog from its widget-free description, and drives the live
 * preview. The caption and value columns are first widened to fit the font, then laid out by
 * PGFilterFormLayout and scaled by the logical DPI. Each control reports to the dialog's
 * MoveSlider, SetChecked or SelectRadio, refreshes the value labels and restarts a single-shot
 * timer. When the timer fires, every preview source is filtered on the worker under one new
 * generation. Finished jobs come back through event(), and a result is shown only if its
 * generation is still the current one. Execute saves the values, runs the form modally and
 * restores the values unless OK was pressed.
 */
#include "filter_dialog_form.h"

#include "pg_image.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// Each change restarts the timer, so a slider drag filters once, 100 ms after the last step,
// rather than once per step.
constexpr int previewDelayMs = 100;
constexpr int msgOK = 42, msgCancel = 43;

// Edges are rounded, not sizes, so that controls side by side stay clear of each other.
QRect scaled(const TFormRect& r, double scale) {
    auto s = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    // Example at scale 1.25: Left 10, Width 20 gives left 13 and right lround(37.5) - 1 = 37. A
    // neighbour starting at 30 begins at 38, so the two never overlap.
    return QRect(QPoint(s(r.Left), s(r.Top)),
                 QPoint(s(r.Left + r.Width) - 1, s(r.Top + r.Height) - 1));
}

QLabel* label(QWidget* parent, const std::string& text, const TFormRect& r, double scale,
              Qt::Alignment alignment) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setGeometry(scaled(r, scale));
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

using TPreviewImage = std::unique_ptr<TPixelGraphic>;

// The description with its caption and value columns widened to what their texts need in the
// form's font, in pixels before scaling: the layout then moves the sliders and widens the form.
// A value is at its widest at one end of its scale.
TFilterDialogControls fittedControls(const TFilterDialog& dialog, const QFontMetrics& metrics,
                                     double scale) {
    // A pixel spare for rounding the edges.
    const auto need = [&](const std::string& text) {
        // Turns a pixel width back into unscaled layout units. For example, 61 px at scale 1.2
        // gives ceil(62 / 1.2) = 52, and 52 scaled back is at least the 61 px needed.
        return static_cast<int>(
            std::ceil((metrics.horizontalAdvance(QString::fromStdString(text)) + 1) / scale));
    };
    TFilterDialogControls c = dialog.Controls();
    // The extra caption is counted here so that the shared caption column fits it as well.
    int caption = need(c.ExtraCaption), value = 0;
    for (int k = 0; k < 3; ++k) {
        const TFilterSlider& s = c.Sliders[k];
        // Hidden sliders are skipped so that their texts cannot widen the columns.
        if (!s.Shown) continue;
        caption = std::max({caption, s.CaptionWidth, need(s.Caption)});
        value = std::max({value, s.ValueWidth, need(s.LabelLeft), need(s.LabelRight),
                          need(dialog.ValueLabel(k))});
    }
    // All three sliders, hidden ones included, get the same widths so the shown sliders line up. A
    // width only grows here and never drops below the description's own.
    for (TFilterSlider& s : c.Sliders) {
        s.CaptionWidth = std::max(s.CaptionWidth, caption);
        s.ValueWidth = std::max(s.ValueWidth, value);
    }
    return c;
}

} // namespace

TNeutralSlider::TNeutralSlider(int Neutral, QWidget* Parent)
    : QSlider(Qt::Horizontal, Parent), FNeutral(Neutral) {}

void TNeutralSlider::paintEvent(QPaintEvent* Event) {
    QSlider::paintEvent(Event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // Subtracting the handle width matches how the style maps values onto the groove, so x is the
    // centre the handle would have at the neutral value. For example, range -100..100 with neutral
    // 0, a groove of 200 and a handle of 20 gives span 180 and x = left + 10 + 90, the middle.
    const int span = groove.width() - handle.width();
    const int x = groove.left() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(minimum(), maximum(), FNeutral, span);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // A small filled triangle at the bottom edge, pointing up at the neutral place. It is painted
    // after the base slider so it sits on top.
    const QPolygon mark(
        {QPoint(x, height() - 5), QPoint(x - 3, height() - 1), QPoint(x + 3, height() - 1)});
    painter.setBrush(palette().color(QPalette::WindowText));
    painter.drawPolygon(mark);
}

TFilterDialogForm::TFilterDialogForm(TFilterDialog& Dialog, const TPixelGraphic* Picture,
                                     QWidget* Parent, TFilterPreviewPane* Pane)
    : QDialog(Parent), FDialog(Dialog), FPicture(Picture) {
    setWindowTitle(QString::fromStdString(Dialog.Controls().Title));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Layout units are multiplied by this, so 120 dpi gives 1.2.
    const double scale = logicalDpiX() / 100.0;
    // The preview needs both a dialog that asks for one and a non-empty picture. Otherwise the
    // layout leaves out the preview box and no jobs start.
    const bool preview = Dialog.Controls().Preview && Picture && !Picture->Empty();
    const TFilterFormLayout layout =
        PGFilterFormLayout(fittedControls(Dialog, fontMetrics(), scale), preview);
    build(layout, scale);
    // The client size is scaled the same way as the controls, so its rounding matches their edges.
    setFixedSize(scaled({0, 0, layout.ClientWidth, layout.ClientHeight}, scale).size());
    if (!Parent && QGuiApplication::primaryScreen())
        move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
    FTimer.setSingleShot(true);
    FTimer.setInterval(previewDelayMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { startFilter(); });
    // Only colour dialogs derive from TPreviewFilterDialog. The kernel dialogs therefore get a 1:1
    // centre crop, and colour dialogs get the whole picture fitted.
    const bool colour = dynamic_cast<TPreviewFilterDialog*>(&Dialog) != nullptr;
    if (preview) startSource(!colour);
    // Sharpening cannot be judged at the pane's reduced size: the kernels keep to their crop.
    if (preview && colour && Pane) {
        // FPane is set only here, so only a colour dialog with a preview ever makes or fills a
        // pane copy.
        FPane = Pane;
        startPaneSource();
    }
}

void TFilterDialogForm::build(const TFilterFormLayout& layout, double scale) {
    // Hidden sliders get no widgets, so their entries in FSliders and FValueLabels stay null, and
    // refreshLabels skips them.
    for (int k = 0; k < 3; ++k)
        if (FDialog.Controls().Sliders[k].Shown) addSlider(k, layout.Sliders[k], scale);
    addChoices(layout, scale);
    // With no preview box FPreview stays null, and controlsChanged then never starts the timer.
    if (layout.Preview.Width > 0) {
        FPreview = new TPGImage(this);
        FPreview->setGeometry(scaled(layout.Preview, scale));
        FPreview->SetCenter(true);
        FPreview->SetKeepOldPaintPixelGraphic(true);
        if (auto* p = dynamic_cast<TPreviewFilterDialog*>(&FDialog)) {
            FPreview->SetPalette8BitSys24BitGraphic(p->Palette8BitSys24BitGraphic());
            FPreview->SetPalette8BitSys8BitGraphic(p->Palette8BitSys8BitGraphic());
            FPreview->SetProgressClockVisible(p->ProgressClockVisible());
            // An unset colour leaves the image widget's own default.
            if (auto c = p->ProgressClockBkColor())
                FPreview->SetProgressClockBkColor(QColor(PGRed(*c), PGGreen(*c), PGBlue(*c)));
            if (auto c = p->ProgressClockLineColor())
                FPreview->SetProgressClockLineColor(QColor(PGRed(*c), PGGreen(*c), PGBlue(*c)));
        }
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(scaled(layout.Line, scale));
    addButtons(layout, scale);
    refreshLabels();
}

void TFilterDialogForm::addSlider(int index, const TFilterSliderLayout& layout, double scale) {
    const TFilterSlider& s = FDialog.Controls().Sliders[index];
    label(this, s.Caption, layout.Caption, scale, Qt::AlignLeft);
    auto* slider = new TNeutralSlider(s.Neutral, this);
    slider->setGeometry(scaled(layout.Slider, scale));
    slider->setRange(s.Min, s.Max);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(s.TickFrequency);
    slider->setPageStep(s.TickFrequency);
    slider->setValue(s.Position);
    // The dialog's values must change before refreshing, because the labels are read back through
    // ValueLabel. setValue above runs before this connection, so building the form reports
    // nothing.
    connect(slider, &QSlider::valueChanged, this, [this, index](int value) {
        FDialog.MoveSlider(index, value);
        controlsChanged();
    });
    FSliders[index] = slider;
    const Qt::Alignment alignments[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const std::string* texts[3] = {&s.LabelLeft, &s.LabelMiddle, &s.LabelRight};
    for (int k = 0; k < 3; ++k) label(this, *texts[k], layout.Scale[k], scale, alignments[k]);
    // Starts empty and is filled by refreshLabels once the whole form is built.
    FValueLabels[index] = label(this, "", layout.Value, scale, Qt::AlignRight);
}

void TFilterDialogForm::addChoices(const TFilterFormLayout& layout, double scale) {
    const TFilterDialogControls& c = FDialog.Controls();
    if (c.CheckBox.Shown) {
        FCheckBox = new QCheckBox(QString::fromStdString(c.CheckBox.Caption), this);
        FCheckBox->setGeometry(scaled(layout.CheckBox, scale));
        // Set before connecting, so the initial state does not call SetChecked.
        FCheckBox->setChecked(c.CheckBox.Checked);
        connect(FCheckBox, &QCheckBox::toggled, this, [this](bool on) {
            FDialog.SetChecked(on);
            controlsChanged();
        });
    }
    if (c.Radios.Shown) {
        const std::string* captions[2] = {&c.Radios.Caption1, &c.Radios.Caption2};
        const TFormRect* rects[2] = {&layout.Radio1, &layout.Radio2};
        const bool checked[2] = {c.Radios.Checked1, c.Radios.Checked2};
        for (int k = 0; k < 2; ++k) {
            FRadios[k] = new QRadioButton(QString::fromStdString(*captions[k]), this);
            FRadios[k]->setGeometry(scaled(*rects[k], scale));
            FRadios[k]->setChecked(checked[k]);
            // clicked fires only for the button the user pressed, so the partner that is unchecked
            // automatically does not report too.
            connect(FRadios[k], &QRadioButton::clicked, this, [this, k] {
                FDialog.SelectRadio(k);
                controlsChanged();
            });
        }
    }
    if (!c.ExtraCaption.empty()) label(this, c.ExtraCaption, layout.ExtraCaption, scale, {});
}

void TFilterDialogForm::addButtons(const TFilterFormLayout& layout, double scale) {
    FOK = new QPushButton(QString::fromStdString(PGLangStr(msgOK)), this);
    FOK->setGeometry(scaled(layout.OK, scale));
    // Enter in the form accepts it.
    FOK->setDefault(true);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QString::fromStdString(PGLangStr(msgCancel)), this);
    cancel->setGeometry(scaled(layout.Cancel, scale));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFilterDialogForm::refreshLabels() {
    for (int k = 0; k < 3; ++k)
        if (FValueLabels[k])
            FValueLabels[k]->setText(QString::fromStdString(FDialog.ValueLabel(k)));
}

void TFilterDialogForm::controlsChanged() {
    refreshLabels();
    if (FPreview) FTimer.start();
}

void TFilterDialogForm::startSource(bool crop) {
    const int frame = 2 * FPreview->frameWidth();
    // The frame is on both sides. A 200x150 preview with a 2 px frame gives a 196x146 box.
    const int w = FPreview->width() - frame, h = FPreview->height() - frame;
    // The job reads the picture through its pointer, which is why the picture must outlive the
    // form.
    FSourceJob = FJobs.Submit([picture = FPicture, w, h, crop](TJobContext&) {
        return PGMakePreviewSource(*picture, w, h, crop);
    });
}

void TFilterDialogForm::startPaneSource() {
    const TPreviewSize box = FPane->Box();
    // A pane with an empty box gets no copy, so it is never filtered.
    if (box.Width <= 0 || box.Height <= 0) return;
    FPaneSourceJob = FJobs.Submit([picture = FPicture, box](TJobContext&) {
        return PGMakePreviewSource(*picture, box.Width, box.Height, false);
    });
}

// Each change filters every source there is under one new generation, so an answer to older
// values is dropped for the preview and the pane alike.
void TFilterDialogForm::startFilter() {
    // Changes made before any source arrives are not lost: each source's arrival calls this again.
    if (!FSource && !FPaneSource) return;
    // A single increment covers both targets, so the preview and the pane both refer to the same
    // values.
    ++FGeneration;
    filterInto(FSource.get(), FFilterJob);
    filterInto(FPaneSource.get(), FPaneJob);
}

void TFilterDialogForm::filterInto(const TPixelGraphic* source, TJobHandle& job) {
    if (!source) return;
    // The older job for this target is cancelled. Any result it still delivers also fails the
    // generation test in finished.
    if (job) job.Cancel();
    job = FJobs.Submit(
        [make = FDialog.FilterFactory(), source](TJobContext& context) {
            auto out = std::make_unique<TPixelGraphic>();
            PGApplyFilter(make, *out, *source, 1,
                          [&](int, int) { return context.StopRequested(); });
            return out;
        },
        {FGeneration, 1});
}

bool TFilterDialogForm::event(QEvent* Event) {
    if (Event->type() == TJobFinishedEvent::EventType()) {
        finished(static_cast<TJobFinishedEvent&>(*Event));
        return true;
    }
    return QDialog::event(Event);
}

// A failed or cancelled job leaves the preview as it was.
void TFilterDialogForm::finished(TJobFinishedEvent& event) {
    TPreviewImage* image = event.Result<TPreviewImage>();
    // Cancelled, failed or empty results are ignored.
    if (event.State() != TJobState::Done || !image || !*image) return;
    const auto from = [&](const TJobHandle& job) { return job && event.JobId() == job.Id(); };
    // Source jobs are matched by id before the generation test, because they are made once and
    // sent without a generation.
    if (from(FSourceJob)) {
        FSource = std::move(*image);
        FPreview->SetPixelGraphic(FSource.get());
        // The source is shown unfiltered at first, with ShownGeneration still 0, until the filter
        // started here answers.
        startFilter();
    } else if (from(FPaneSourceJob)) {
        FPaneSource = std::move(*image);
        startFilter();
    } else if (event.Generation() != FGeneration) {
        return;
    } else if (from(FPaneJob)) {
        FPaneGeneration = event.Generation();
        FPane->ShowPreview(std::move(*image));
    } else {
        FShownGeneration = event.Generation();
        FPreview->AdoptPixelGraphic(std::move(*image));
    }
}

bool TFilterDialog::Execute(const TPixelGraphic* Picture, QWidget* Parent,
                            TFilterPreviewPane* Pane) {
    // Saved first so that a cancel can restore them. SetCaptions runs before the form because the
    // form's constructor reads the captions.
    SaveValues();
    SetCaptions();
    bool ok;
    {
        // The form lives only inside this block, so it is made afresh on each Execute and is gone
        // before the values are restored.
        TFilterDialogForm form(*this, Picture, Parent, Pane);
        ok = form.exec() == QDialog::Accepted;
    }
    // Cancel, Esc or closing the form all restore the values from before.
    if (!ok) RestoreValues();
    return ok;
}
