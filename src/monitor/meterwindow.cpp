/*
 * Builds the meter-pages window: three side-by-side frames, one for each device meter page, each
 * with a Show button and three option buttons. Choosing an option saves it under "Meter<page>" and
 * sends that page with its option through showMeterPage. The Show button resends the page with its
 * saved option. load() disables the main buttons and restores the saved options, which sends each
 * page again; closing enables the main buttons again.
 */
#include "monitor/meterwindow.h"

#include "link/devicelink.h"
#include "link/protocol/parameters.h"
#include "platform/savedsettings.h"
#include "platform/ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

using namespace veltrana;

namespace {

const QString kSection = QStringLiteral("Meter");

// Keys Meter1..Meter3, one per page; pages_[i] uses page i + 1.
QString pageKey(int page) { return QStringLiteral("Meter%1").arg(page); }

int savedPageOption(const SavedSettings& settings, int page) {
    return savedChoice(settings, kSection, pageKey(page), 0, 2);
}

// The three pages: frame, button and option captions.
struct PageDesign {
    const char* frame;
    const char* button;
    QStringList options;
};
// `index` must be 0..2, as nothing checks it; pages 1 and 3 share the same source captions.
const PageDesign& pageDesign(int index) {
    static const QStringList sources = {QStringLiteral("Show Input"), QStringLiteral("Show Output"),
                                        QStringLiteral("Show Digital Out")};
    static const PageDesign pages[3] = {
        {"Meter Page 1", "Peak/RMS Meter", sources},
        {"Meter Page 2", "SPL-Meter",
         {QStringLiteral("SPL-Weight Off"), QStringLiteral("SPL-Weight dB(A)"),
          QStringLiteral("SPL-Weight dB(C)")}},
        {"Meter Page 3", "VU-Meter", sources},
    };
    return pages[index];
}

// Layout, in twips.
constexpr int kWindowW = 12435, kWindowH = 6105;
constexpr int kFrameTop = 1320, kFrameW = 3985, kFrameH = 3000;

}  // namespace

Form_Meter::Form_Meter(DeviceLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setUpWindow(
        this, {"Form_Meter", QStringLiteral("Meter-Pages"), kWindowW, kWindowH, kBannerDialogLook});

    for (int i = 0; i < 3; ++i) {
        const int page = i + 1;
        const PageDesign& design = pageDesign(i);
        OptionGroup& group = pages_[std::size_t(i)];
        // Frames start at 120 + i × 4105 twips: 120, 4225 and 8330. The last ends at 12315,
        // leaving 120 twips to the window's 12435 width. Option rows sit at 1260, 1800 and 2340
        // twips in each frame.
        group = OptionGroup(this, QString::fromLatin1(design.frame),
                            QStringLiteral("Option%1").arg(page), design.options,
                            120 + i * (kFrameW + 120), kFrameTop, kFrameW, kFrameH, 1260, 540,
                            [this, page](int index) {
                                // Saved before sending, so the Show button afterwards sends the
                                // option just chosen.
                                link_.settings().SaveSetting(kSection, pageKey(page),
                                                             QString::number(index));
                                showMeterPage(link_, page, index);
                            });
        auto* show = new QPushButton(QString::fromLatin1(design.button), group.frame());
        show->setObjectName(QStringLiteral("Show%1Button").arg(page));
        placeTw(show, 240, 420, kFrameW - 480, 495);
        // Sends the saved option rather than the checked button; the two agree because each
        // selection is saved first.
        connect(show, &QPushButton::clicked, this, [this, page] {
            showMeterPage(link_, page, savedPageOption(link_.settings(), page));
        });
    }

    channelMode_ = new QLabel(QStringLiteral("Stereo Link"), this);
    channelMode_->setObjectName(QStringLiteral("ChannelMode"));
    channelMode_->setFont(sansFont(12, true));
    channelMode_->setAlignment(Qt::AlignCenter);
    placeTw(channelMode_, 120, kWindowH - 855, kWindowW - 240, 495);
}

Form_Meter::~Form_Meter() = default;

void Form_Meter::load() {
    link_.screenSwitch(modules::kMeter);
    link_.view().DisableMainButtons(this);
    loadMeterOptions();
}

void Form_Meter::loadMeterOptions() {
    // Each selection runs its click: the value is saved again and its page sent.
    for (int i = 0; i < 3; ++i)
        pages_[std::size_t(i)].select(savedPageOption(link_.settings(), i + 1));
    channelMode_->setText(channelModeCaption(link_.ChannelModeCode, channelMode_->text()));
}

void Form_Meter::closeEvent(QCloseEvent* event) {
    // Enables again the main buttons that load() disabled.
    link_.view().EnableMainButtons(this);
    event->accept();
}
