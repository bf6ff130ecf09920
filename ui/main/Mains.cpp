#include "Mains.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "AccessibleLabels.h"
#include "AppIcon.h"
#include "Captions.h"
#include "ConfigFilePanel.h"
#include "EventLogPanel.h"
#include "FactoryPanel.h"
#include "FirmwarePanel.h"
#include "HistoryPanel.h"
#include "HistoryWarningLine.h"
#include "KeyboardSafety.h"
#include "LanguageFont.h"
#include "Languages.h"
#include "MessageTable.h"
#include "QtTranslations.h"
#include "ResultReport.h"
#include "Sequences.h"
#include "Settings.h"
#include "DueDatesView.h"
#include "SensorToolsPanel.h"
#include "SettingsPanel.h"
#include "StatusLogPanel.h"
#include "WindowPlacement.h"
#include "ui_Mains.h"

// The form's pictures live in the ui library, which is linked statically.
static void InitFormResources() { Q_INIT_RESOURCE(Mains); }

namespace {

const QString kCaption = QStringLiteral("QOR LUMARO (QOR Single Gas Detector) [2.0.1.2]");
const QUrl kMakerWebAddress(QStringLiteral("https://www.orvik-sensing.example/"));
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

constexpr int kMinWidth = 520;
constexpr int kMinHeight = 680;
constexpr int kFactoryMinHeight = 770;
// The e-mail link's design size.
constexpr int kUrlPixelSize = 13;
// The least height of the scrolled panels on a screen too low for them.
constexpr int kMinPanelHeight = 120;

QString T(int n) { return MessageText(n); }

// Captions of the window: control, text number, built-in caption.
const CaptionRow kCaptions[] = {
    {"MainMenuExitMenu", 28, "Exit"},
    {"MainMenuLangMenu", 29, "Language"},
    {"MainMenuLangFontMenu", 57, "Font"},
    {"MainMenuFunctionMenu", 62, "Function"},
    {"MainMenuGasReadingMenu", 244, "Gas Reading"},
    {"MainMenuChangeSpangasMenu", 289, "Change Span Gas"},
    {"MainMenuEtcMenu", 65, "Etc"},
    {"MainMenuEtcPortResetMenu", 66, "Port Reset"},
    {"MainMenuEtcBumpTestMenu", 545, "Bump Test"},
    {"MainMenuEtcHistoryMenu", 370, "History"},
    {"UserOptLabel2", 288, "Version", true},
    {"UserOptLabel3", 204, "Serial Number", true},
    {"UserOptLabel4", 205, "Life Remaining", true},
    {"UserOptLabel5", 206, "Sensor Type", true},
    {"UserOptLabel6", 207, "High Alarm", true},
    {"UserOptLabel7", 208, "Low Alarm", true},
    {"UserOptLabel8", 209, "Calibration Interval", true},
    {"UserOptLabel9", 210, "Bump Interval", true},
    {"UserOptLabel10", 212, "Self Test Interval", true},
    {"UserOptLabel11", 211, "User ID", true},
    {"UserOptLabel12", 31, "Display", true},
    {"UserOptLifeLabel1", 2, "Days"},
    {"UserOptLifeLabel2", 2, "Days"},
    {"UserOptLifeLabel3", 3, "hours"},
    {"UserOptHideBumpLEDCheck", 216, "Hide bump due LED flashing"},
    {"UserOptManulSelfTestCheck", 290, "Enable manual self-test"},
    {"UserOptReadDeviceBtn", 218, "Read Device"},
    {"UserOptWriteDeviceBtn", 220, "Write Device"},
    {"UserOptHibernateBtn", 32, "Hibernate"},
    {"UserOptLogSaveBtn", 221, "Save Event Log"},
    {"UserOptCalBtn", 222, "Sensor Calibration"},
    {"UserOptFMUpgradeBtn", 225, "F/W Upgrade"},
    {"UserOptFMCancelBtn", 4, "Cancel"},
    {"UserOptTurnOffBtn", 242, "Cancel"},
    {"FatoryOptCalBtn", 24, "Calibration"},
    {"FatoryOptTurnOffBtn", 242, "Turn Off"},
    {"FatoryOptLogResetBtn", 243, "Log Reset"},
    {"FatoryOptLogSensorBtn", 244, "Gas Readings"},
    {"FactoryOptUnitLabel2", 11, "Alarm"},
    {"FactoryOptUnitLabel2_1", 12, "Current"},
    {"FactoryOptUnitLabel2_2", 13, "Total"},
    {"FactoryOptUnitLabel2_3", 10, "Time (sec)"},
    {"FactoryOptUnitLabel2_4", 14, "Count"},
    {"FactoryOptUnitLabel3", 229, "  Last Test Time (sec)"},
    {"FactoryOptUnitLogoBtn", 56, "Logo"},
    {"FatoryOptGasSensorBtn", 6, "Sensor"},
    {"FatoryOptGasLabel1_1", 232, "Span Gas"},
    {"FatoryOptGasLabel1_2", 15, "Max"},
    {"FatoryOptGasLabel1_3", 17, "Base"},
    {"FatoryOptGasLabel1_4", 233, "Dead Zone"},
    {"FatoryOptGasLabel3", 20, " Zero"},
    {"FatoryOptGasLabel4", 19, " Span"},
    {"FatoryOptGasLabel5", 235, "Min. Span"},
    {"FatoryOptGasLabel7", 21, "Tau"},
    {"FatoryOptGasLabel8", 237, "  Last Calibration (sec)"},
    {"FatoryOptGasLabel9", 239, "  Last Bump Timer (sec)"},
    {"FactoryOptTestBeepONBtn", 245, "Beep ON"},
    {"FactoryOptTestRLEDONBtn", 246, "R LED ON"},
    {"FactoryOptTestLLEDONBtn", 247, "L LED ON"},
    {"FactoryOptTestVibratorBtn", 248, "Vibrator"},
    {"DevReadDeviceBtn", 218, "Read Device"},
    {"DevReadFileBtn", 287, "Read File"},
    {"DevStatusReadingBtn", 255, "Status Reading"},
    {"DevEEPROMReadBtn", 257, "EEPROM Read"},
};

// Which caption label names which value control, for screen readers and UI
// automation (the control is found by the caption shown beside it).
struct NameRow {
    const char* caption;
    const char* control;
};
const NameRow kAccessibleNames[] = {
    {"UserOptLabel2", "UserOptVersionLabel"},
    {"UserOptLabel3", "UserOptSerialLabel"},
    {"UserOptLabel4", "UserOptLifeLabel"},
    {"UserOptLabel5", "UserOptGasTypeLabbel"},
    {"UserOptLabel6", "UserOptHighAlarmSpin"},
    {"UserOptLabel7", "UserOptLowAlarmSpin"},
    {"UserOptLabel8", "UserOptCalIntervalSpin"},
    {"UserOptLabel9", "UserOptBumpIntervalSpin"},
    {"UserOptLabel10", "UserOptTestIntervalSpin"},
    {"UserOptLabel11", "UserOptIDEdit"},
    {"UserOptLabel12", "UserOptDispCombo"},
    {"UserOptCalDueCaption", "UserOptCalDueLabel"},
    {"UserOptBumpDueCaption", "UserOptBumpDueLabel"},
    {"FactoryOptUnitLabel3", "FactoryOptUnitTestTimeLabel"},
    {"FactoryOptUnitLogoBtn", "FactoryOptunitLogoEdit"},
    {"FatoryOptGasLabel1_1", "FatoryOptGasSpanGasSpin"},
    {"FatoryOptGasLabel1_2", "FatoryOptGasMaxLabel"},
    {"FatoryOptGasLabel1_3", "FatoryOptGasBaseLabel"},
    {"FatoryOptGasLabel1_4", "FatoryOptGasDeadZoneLabel"},
    {"FatoryOptGasLabel3", "FatoryOptGasZeroLabel"},
    {"FatoryOptGasLabel4", "FatoryOptGasSpanLabel"},
    {"FatoryOptGasLabel5", "FatoryOptGasMinSpanLabel"},
    {"FatoryOptGasLabel7", "FatoryOptGasTauLabel"},
    {"FatoryOptGasLabel8", "FatoryOptGasLastCalLabel"},
    {"FatoryOptGasLabel9", "FatoryOptGasLastBumpTimerLabel"},
};

// What screen readers read of the controls that have no caption of their own.
const AccessibleRow kAccessibleRows[] = {
    {"StatusTimeLabel", 341, AccessibleKind::Value},
    {"UserOptIDLabel", 342, AccessibleKind::Result},
    {"UserOptFMFileLabel", 343, AccessibleKind::Result},
    {"UserOptFMGuage", 344},
    {"UserOptFMOpenBtn", 345},
    {"CustomerImage", 346},
};

}  // namespace

TQORIRMainForm::TQORIRMainForm(Prompts* prompts, LinkFactory linkFactory, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TQORIRMainForm>())
{
    InitFormResources();
    ui->setupUi(this);
    // The panels scroll when the screen is lower than they need.
    m_panelScroll = new QScrollArea(ui->centralwidget);
    m_panelScroll->setObjectName(QStringLiteral("MainPanelScroll"));
    m_panelScroll->setFrameShape(QFrame::NoFrame);
    m_panelScroll->setWidgetResizable(true);
    m_panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The controls inside take the focus; the area itself is no stop of Tab.
    m_panelScroll->setFocusPolicy(Qt::NoFocus);
    delete ui->MainLayout->replaceWidget(ui->MainPanelStack, m_panelScroll);
    m_panelScroll->setWidget(ui->MainPanelStack);
    if (!prompts) {
        m_ownPrompts = std::make_unique<QtPrompts>(this);
        prompts = m_ownPrompts.get();
    }
    m_prompts = prompts;

    // Window state at creation.
    m_firstActivation = true;
    m_pages = DefaultPageImage();
    m_hibernateConfirmed = false;
    m_upgradeRunning = false;
    m_firmwareImage.clear();
    m_factoryMode = false;

    // System menu and minimise; no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setMinimumSize(kMinWidth, kMinHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(pal);
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(13);
    setFont(designFont);

    // White grounds of the customer panel and the bordered value labels.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->CustomerPanel, ui->StatusLabel, ui->StatusTimeLabel}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, kWhite);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    for (QLabel* l : findChildren<QLabel*>()) {
        if (l->frameShape() == QFrame::Panel && l != ui->UserOptIDLabel) {
            QPalette p = l->palette();
            p.setColor(QPalette::Window, kWhite);
            l->setPalette(p);
        }
    }
    // Controls with a font of their own keep it when the language's font is applied.
    QFont idFont(QStringLiteral("Tahoma"));
    idFont.setPixelSize(12);
    idFont.setBold(true);
    ui->UserOptIDLabel->setFont(idFont);
    QFont urlFont(QStringLiteral("Arial"));
    urlFont.setPixelSize(kUrlPixelSize);
    urlFont.setUnderline(true);
    ui->CustomerUrlLabel->setFont(urlFont);

    // The language items form one radio group; the divider is named as the menu names it.
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        QAction* a = LanguageItem(i);
        a->setData(i);
        m_languageGroup->addAction(a);
    }
    for (QAction* a : ui->MainMenuLangMenu->actions()) {
        if (a->isSeparator())
            a->setObjectName(QStringLiteral("MainMenuLangSepMenu"));
    }
    connect(m_languageGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { ChooseLanguage(a->data().toInt()); });
    connect(ui->MainMenuLangFontMenu, &QAction::triggered, this, &TQORIRMainForm::ChooseFont);
    connect(ui->MainMenuExitMenu, &QAction::triggered, this, &QWidget::close);
    // Exit by keyboard is Ctrl+Q; the menu bar's own keys (Alt, then Return)
    // never reach the Exit item, so that a stray key does not quit.
    ui->MainMenuExitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    ui->MainMenuExitMenu->setShortcutContext(Qt::WindowShortcut);
    ui->MainMenu->installEventFilter(this);
    ReturnPressesFocusedButtons();
    connect(ui->MainMenuEtcPortResetMenu, &QAction::triggered, this, &TQORIRMainForm::PortResetClick);

    connect(ui->MainNextBtn, &QAbstractButton::clicked, this, &TQORIRMainForm::NextPanelClick);
    connect(ui->MainPrevBtn, &QAbstractButton::clicked, this, &TQORIRMainForm::PrevPanelClick);

    // One panel per feature, each bound to its own controls.
    const Ui::TQORIRMainForm& f = *ui;
    m_settingsPanel = new SettingsPanel(
        *this,
        SettingsWidgets{f.UserOptReadDeviceBtn,
                        f.DevReadDeviceBtn,
                        f.UserOptWriteDeviceBtn,
                        f.FatoryOptGasSensorBtn,
                        f.UserOptVersionLabel,
                        f.UserOptSerialLabel,
                        f.UserOptLifeLabel,
                        f.UserOptGasTypeLabbel,
                        f.UserOptHighAlarmSpin,
                        f.UserOptLowAlarmSpin,
                        f.UserOptCalIntervalSpin,
                        f.UserOptBumpIntervalSpin,
                        f.UserOptTestIntervalSpin,
                        f.UserOptIDEdit,
                        f.UserOptDispCombo,
                        f.UserOptHideBumpLEDCheck,
                        f.UserOptManulSelfTestCheck,
                        f.FactoryOptUnitAlarmTimeLabel,
                        f.FactoryOptUnitTotalAlarmTimeLabel,
                        f.FactoryOptUnitAlarmCountLabel,
                        f.FactoryOptUnitTotalAlarmCountLabel,
                        f.FactoryOptUnitTestTimeLabel,
                        f.FactoryOptunitLogoEdit,
                        f.FatoryOptGasSpanGasSpin,
                        f.FatoryOptGasMaxLabel,
                        f.FatoryOptGasBaseLabel,
                        f.FatoryOptGasDeadZoneLabel,
                        f.FatoryOptGasZeroLabel,
                        f.FatoryOptGasSpanLabel,
                        f.FatoryOptGasMinSpanLabel,
                        f.FatoryOptGasTauLabel,
                        f.FatoryOptGasLastCalLabel,
                        f.FatoryOptGasLastBumpTimerLabel},
        this);
    m_firmwarePanel = new FirmwarePanel(*this,
                                        FirmwareWidgets{f.UserOptFMDescLabel, f.UserOptFMFileLabel, f.UserOptFMOpenBtn,
                                                        f.UserOptFMGuage, f.UserOptFMUpgradeBtn, f.UserOptFMCancelBtn},
                                        this);
    m_eventLogPanel = new EventLogPanel(*this, EventLogWidgets{f.UserOptLogSaveBtn}, this);
    m_statusLogPanel = new StatusLogPanel(*this, StatusLogWidgets{f.DevStatusReadingBtn}, this);
    m_factoryPanel = new FactoryPanel(
        *this,
        FactoryWidgets{f.UserOptHibernateBtn, f.UserOptTurnOffBtn, f.FatoryOptTurnOffBtn, f.FactoryOptUnitLogoBtn,
                       f.FactoryOptunitLogoEdit, f.FactoryOptTestBeepONBtn, f.FactoryOptTestRLEDONBtn,
                       f.FactoryOptTestLLEDONBtn, f.FactoryOptTestVibratorBtn, f.FatoryOptCalBtn,
                       f.FatoryOptLogResetBtn, f.DevEEPROMReadBtn},
        this);
    m_configFilePanel = new ConfigFilePanel(*this, ConfigFileWidgets{f.DevReadFileBtn}, this);
    SettingsPanel* settings = m_settingsPanel;
    m_sensorToolsPanel = new SensorToolsPanel(
        *this,
        SensorToolsWidgets{f.MainMenuGasReadingMenu, f.FatoryOptLogSensorBtn, f.UserOptCalBtn,
                           f.MainMenuChangeSpangasMenu, f.MainMenuEtcBumpTestMenu},
        [settings](TComSGD& link) { return settings->ReadDeviceSettings(link); }, this);
    m_historyPanel = new HistoryPanel(*this, f.MainMenuEtcHistoryMenu, this);
    m_dueDates = std::make_unique<DueDatesView>(ui->UserOptInfoLayout, ui->UserOptInfoFrame);

    ui->CustomerLabel->installEventFilter(this);
    ui->CustomerImage->installEventFilter(this);
    ui->CustomerUrlLabel->installEventFilter(this);

    m_timeTimer = new QTimer(this);
    m_timeTimer->setObjectName(QStringLiteral("TimeTimer"));
    m_timeTimer->setInterval(1000);
    connect(m_timeTimer, &QTimer::timeout, this, &TQORIRMainForm::ClockTick);

    // Between the status line and the clock.
    m_historyWarning = new HistoryWarningLine(ui->StatusLayout, 1, ui->StatusLabel->parentWidget());

    // The logo opens the maker's web site; from the keyboard too (Tab to it,
    // then Enter or Space), with a frame while it has the focus.
    ui->CustomerImage->setFocusPolicy(Qt::TabFocus);
    ui->CustomerImage->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted palette(text); }"));
    // The maker's label takes the focus too, so that factory mode has a
    // keyboard route (Ctrl+Shift+Return, the keys of the double-click).
    ui->CustomerLabel->setFocusPolicy(Qt::TabFocus);
    ui->CustomerLabel->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted palette(text); }"));
    QWidget::setTabOrder(ui->DevEEPROMReadBtn, ui->CustomerImage);
    QWidget::setTabOrder(ui->CustomerImage, ui->CustomerLabel);
    QWidget::setTabOrder(ui->CustomerLabel, ui->CustomerUrlLabel);

    // Settings, languages, the link.
    ui->MainPanelStack->setCurrentWidget(ui->UserOptPanel);
    AppFolder = GetAppFolder();
    m_lastFirmwarePath = LoadSettings().trimmed();
    UpdateLanguageMenu();
    ApplyLanguage();
    if (!SettingsProblems().isEmpty())
        m_prompts->message(kCaption,
                           QStringLiteral("Some settings could not be read; their defaults are used.\n")
                               + QDir::toNativeSeparators(SettingsProblems().join(QLatin1Char('\n'))),
                           Prompts::Icon::Warning);
    // The last firmware image is loaded quietly when it exists.
    if (!m_lastFirmwarePath.isEmpty() && !QFileInfo::exists(m_lastFirmwarePath))
        m_lastFirmwarePath.clear();
    if (!m_lastFirmwarePath.isEmpty())
        m_firmwarePanel->LoadLastImage(m_lastFirmwarePath);
    ui->MainMenuFunctionMenu->menuAction()->setVisible(false);
    ui->UserOptTurnOffBtn->setVisible(false);
    ui->FactoryOptUnitPanel->setVisible(false);
    EnableFactoryItems(false);
    FitMinimumSize();
    m_runner = std::make_unique<OperationRunner>(std::move(linkFactory));
}

TQORIRMainForm::~TQORIRMainForm()
{
    // An operation still running is cancelled and awaited while the window
    // and its panels are whole, since its steps may still show something.
    m_runner.reset();
    // The panels go before the form's table of widgets does: the widgets
    // still send events (focus, hide) to their filters while they close.
    for (QObject* panel : std::initializer_list<QObject*>{m_settingsPanel, m_firmwarePanel, m_eventLogPanel,
                                                           m_statusLogPanel, m_factoryPanel, m_configFilePanel,
                                                           m_sensorToolsPanel})
        delete panel;
}

QString TQORIRMainForm::Text(int n) const { return T(n); }

std::span<const CaptionRow> TQORIRMainForm::Captions() { return kCaptions; }

void TQORIRMainForm::SetCaptionNoteText(int textNumber)
{
    SetCaptionNote(T(textNumber));
    m_captionNoteText = textNumber;
}

void TQORIRMainForm::SetCaptionNote(const QString& note)
{
    m_captionNoteText = 0;
    m_captionNote = note;
    setWindowTitle(note.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + note);
    // Said on the status line too until the first operation, since some
    // desktops show no caption.
    if (!note.isEmpty() && ui->StatusLabel->text().isEmpty())
        ShowStatus(kWhite, kBlack, note);
}

QString TQORIRMainForm::ClockText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
}

QAction* TQORIRMainForm::LanguageItem(int position)
{
    const QString name = QStringLiteral("MainMenuLangMenu%1").arg(position);
    if (auto* a = findChild<QAction*>(name))
        return a;
    // More languages than the five items of the form: one more item each,
    // before the divider.
    auto* a = new QAction(QString::number(position + 1), this);
    a->setObjectName(name);
    a->setCheckable(true);
    a->setData(position);
    QAction* before = findChild<QAction*>(QStringLiteral("MainMenuLangSepMenu"));
    ui->MainMenuLangMenu->insertAction(before, a);
    m_languageGroup->addAction(a);
    return a;
}

// ---------------------------------------------------------------------------
// Languages

void TQORIRMainForm::UpdateLanguageMenu()
{
    const int count = int(LanguageList.size());
    for (int i = 0; i < std::max(5, count); ++i)
        LanguageItem(i)->setVisible(false);
    for (int i = 0; i < count; ++i)
        LanguageItem(i)->setVisible(true);
    if (LanguageIndex >= 0 && LanguageIndex < count)
        LanguageItem(LanguageIndex)->setChecked(true);
}

void TQORIRMainForm::ApplyLanguage()
{
    const LanguageLoadResult loaded = LoadMessageTable(LanguageIndex);
    const QStringList captions = LanguageMenuCaptions();
    for (int i = 0; i < int(LanguageList.size()); ++i)
        LanguageItem(i)->setText(i < captions.size() ? captions.at(i) : QString::number(i + 1));

    UseFont(LanguageFont(font()));

    ApplyCaptions(this, kCaptions, MessageText);
    m_dueDates->ApplyTexts(MessageText);
    // The display items and the firmware description are made of texts.
    const int index = ui->UserOptDispCombo->currentIndex();
    ui->UserOptDispCombo->clear();
    ui->UserOptDispCombo->addItems({T(213), T(214), T(215)});
    ui->UserOptDispCombo->setCurrentIndex(index < 0 ? 0 : index);
    ui->UserOptFMDescLabel->setText(T(223) + QStringLiteral(" ... ") + T(224));
    UpdateAccessibleNames();
    FitMinimumSize();
    // Qt's own dialogs and the caption's note in the same language.
    ApplyQtTranslations(LanguageIndex >= 0 && LanguageIndex < int(LanguageList.size())
                            ? LanguageList[std::size_t(LanguageIndex)].Name
                            : QString());
    if (m_captionNoteText > 0)
        SetCaptionNoteText(m_captionNoteText);

    if (loaded.builtIn && !m_noLanguageShown) {
        m_noLanguageShown = true;
        m_prompts->message(kCaption, NoLanguageNotice(), Prompts::Icon::Warning);
    }
    if (loaded.fellBack)
        m_prompts->message(kCaption, LanguageFallbackNotice(loaded), Prompts::Icon::Warning);
}

void TQORIRMainForm::UseFont(const QFont& f)
{
    setFont(f);
    // Windows do not take their parent's font: the application's font is the
    // one of the dialogs and boxes, so that the chosen font reaches them all.
    QApplication::setFont(f);
    // A control with a style sheet does not take its parent's font either.
    ui->UserOptFMGuage->setFont(f);
    // The e-mail link keeps its own face and grows with a larger font.
    QFont url = ui->CustomerUrlLabel->font();
    if (QFontInfo(f).pixelSize() > kUrlPixelSize && f.pointSizeF() > 0)
        url.setPointSizeF(f.pointSizeF());
    else
        url.setPixelSize(kUrlPixelSize);
    ui->CustomerUrlLabel->setFont(url);
}

void TQORIRMainForm::FitMinimumSize()
{
    // The design minimum, raised to what the layouts need with the current
    // font and texts, so that no caption is cut.
    // Panels shown or hidden before the window is, and a new font, leave
    // cached hints behind; drop them so that the hint is the current one.
    // Nested layouts keep hints of their own, so each one is dropped.
    const std::function<void(QLayout*)> invalidateTree = [&](QLayout* l) {
        l->invalidate();
        for (int i = 0; QLayoutItem* item = l->itemAt(i); ++i) {
            if (QLayout* nested = item->layout())
                invalidateTree(nested);
        }
    };
    const auto dropHints = [&] {
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->layout()) {
                invalidateTree(w->layout());
                w->updateGeometry();
            }
        }
        if (layout()) {
            layout()->invalidate();
            layout()->activate();
        }
    };
    dropHints();
    // Longer captions of a language, and a larger font, keep a margin inside
    // their buttons.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
    // The customer and status panels keep their design sizes, or grow to
    // what their texts need with the current font; a minimum of the design
    // size alone would let the window squeeze their texts.
    for (auto [panel, designHeight] : {std::pair<QWidget*, int>{ui->CustomerPanel, 100}, {ui->StatusPanel, 27}}) {
        panel->setMinimumHeight(0);
        panel->setMinimumHeight(std::max(designHeight, panel->sizeHint().height()));
    }
    // The bordered value labels keep their design height, or their text's
    // with a margin where a larger font needs more, so that it does not
    // press the text to the border.
    for (QLabel* l : findChildren<QLabel*>()) {
        if (l->frameShape() != QFrame::Panel || l == ui->StatusLabel || l == ui->StatusTimeLabel)
            continue;
        QVariant design = l->property("designMinimumHeight");
        if (!design.isValid()) {
            design = l->minimumHeight();
            l->setProperty("designMinimumHeight", design);
        }
        l->setMinimumHeight(std::max(design.toInt(), l->fontMetrics().height() + 2 * l->frameWidth() + 2));
    }
    ui->CustomerLabel->setMinimumWidth(0);
    ui->CustomerLabel->setMinimumWidth(std::max(280, ui->CustomerLabel->sizeHint().width()));
    // The clock keeps its design width, or its widest text and a margin.
    ui->StatusTimeLabel->setMinimumWidth(std::max(
        140, ui->StatusTimeLabel->fontMetrics().horizontalAdvance(QStringLiteral("88-88-88 88:88:88")) + 16));
    // The panels' scroll area asks for the whole panel; on a screen too low
    // for it (a large scale or font) it gives up what is missing and scrolls,
    // so that the customer and status panels stay in view.
    dropHints();
    const QSize content = ui->MainPanelStack->minimumSizeHint();
    m_panelScroll->setMinimumSize(content);
    dropHints();
    QSize needed = minimumSizeHint();
    const QMargins frame = FrameMargins(frameGeometry(), geometry());
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const int availableHeight =
        shownOn ? shownOn->availableGeometry().height() - frame.top() - frame.bottom() : QWIDGETSIZE_MAX;
    if (needed.height() > availableHeight) {
        const int missing = needed.height() - availableHeight;
        m_panelScroll->setMinimumSize(content.width() + m_panelScroll->verticalScrollBar()->sizeHint().width(),
                                      std::max(kMinPanelHeight, content.height() - missing));
        dropHints();
        needed = minimumSizeHint();
    }
    // The design minimum is an outer size; the frame, once the window has
    // one, is taken off it. It gives way to the screen's height too.
    WindowPlacement design;
    design.width = kMinWidth;
    design.height = m_factoryMode ? kFactoryMinHeight : kMinHeight;
    const QSize inner = InnerSize(design, frame);
    setMinimumSize(std::max(inner.width(), needed.width()),
                   std::max(std::min(inner.height(), availableHeight), needed.height()));
}

void TQORIRMainForm::UpdateAccessibleNames()
{
    for (const NameRow& row : kAccessibleNames) {
        auto* caption = findChild<QWidget*>(QLatin1String(row.caption));
        auto* control = findChild<QWidget*>(QLatin1String(row.control));
        if (!caption || !control)
            continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(caption)) {
            text = l->text();
            if (!qobject_cast<QLabel*>(control))
                l->setBuddy(control);
        } else if (auto* b = qobject_cast<QAbstractButton*>(caption)) {
            text = b->text();
        }
        // A label that shows a value is read as its caption and the value.
        if (auto* value = qobject_cast<QLabel*>(control))
            ExposeValueLabel(value, text.trimmed());
        else
            control->setAccessibleName(text.trimmed());
    }
    // The alarm statistics are named by their row and column.
    const auto cell = [](QLabel* row, QLabel* column) {
        return row->text().trimmed() + QStringLiteral(", ") + column->text().trimmed();
    };
    ExposeValueLabel(ui->FactoryOptUnitAlarmTimeLabel, cell(ui->FactoryOptUnitLabel2_3, ui->FactoryOptUnitLabel2_1));
    ExposeValueLabel(ui->FactoryOptUnitTotalAlarmTimeLabel, cell(ui->FactoryOptUnitLabel2_3, ui->FactoryOptUnitLabel2_2));
    ExposeValueLabel(ui->FactoryOptUnitAlarmCountLabel, cell(ui->FactoryOptUnitLabel2_4, ui->FactoryOptUnitLabel2_1));
    ExposeValueLabel(ui->FactoryOptUnitTotalAlarmCountLabel, cell(ui->FactoryOptUnitLabel2_4, ui->FactoryOptUnitLabel2_2));
    ApplyAccessibleNames(this, kAccessibleRows, MessageText);
    // Every operation's result is said on the status line.
    ExposeResultLabel(ui->StatusLabel, T(340), QAccessible::StatusBar);
}

void TQORIRMainForm::ChooseLanguage(int index)
{
    if (index == LanguageIndex)
        return;
    if (index < 0 || index >= int(LanguageList.size()))
        return;
    LanguageItem(index)->setChecked(true);
    LanguageIndex = index;
    const bool saved = SaveLanguageChoice(index);
    ApplyLanguage();
    if (!saved)
        m_prompts->message(kCaption,
                           QStringLiteral("The choice of language could not be saved in %1.").arg(SettingsFilePath()),
                           Prompts::Icon::Warning);
}

void TQORIRMainForm::ChooseFont()
{
    if (LanguageIndex < 0 || LanguageIndex >= int(LanguageList.size()))
        return;
    const std::optional<QFont> chosen = m_prompts->chooseFont(font());
    if (!chosen)
        return;
    const QString family = chosen->family();
    const int size = chosen->pointSize() > 0 ? chosen->pointSize() : font().pointSize();
    const bool saved = SaveLanguageFont(LanguageIndex, family, size);
    QFont f = font();
    f.setFamily(family);
    if (size > 0)
        f.setPointSize(size);
    UseFont(f);
    FitMinimumSize();
    KeepOnScreen();
    if (!saved)
        m_prompts->message(kCaption,
                           QStringLiteral("The font could not be saved in %1.").arg(LanguageIndexFilePath()),
                           Prompts::Icon::Warning);
}

// ---------------------------------------------------------------------------
// Operation frame

void TQORIRMainForm::ShowStatus(const QColor& background, const QColor& text, const QString& statusText)
{
    QPalette p = ui->StatusLabel->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    ui->StatusLabel->setPalette(p);
    ShowAnnounced(ui->StatusLabel, statusText);
    // Painted now, before the caller waits for the link.
    ui->StatusLabel->repaint();
}

void TQORIRMainForm::FinishOperation(LinkResult result, const QString& operationName)
{
    OperationOutcome outcome;
    outcome.result = result;
    FinishOperation(outcome, operationName);
}

void TQORIRMainForm::FinishOperation(const OperationOutcome& outcome, const QString& operationName)
{
    const ResultReport report = ReportForOutcome(outcome.result, outcome.failure, operationName, outcome.detail);
    ShowStatus(report.background, report.foreground, report.statusText);
    if (report.failure)
        m_prompts->message(operationName, report.boxText, Prompts::Icon::Error, Prompts::Buttons::Ok);
}

IdentityDisplay TQORIRMainForm::identityDisplay()
{
    IdentityDisplay display;
    display.clear = [this] { OperationRunner::onWindowThread([this] { ShowAnnounced(ui->UserOptIDLabel, QString()); }); };
    display.show = [this](const DeviceInfo& shown) {
        OperationRunner::onWindowThread([this, shown] { ShowDeviceIdentity(shown); });
    };
    return display;
}

void TQORIRMainForm::ShowDeviceIdentity(const DeviceInfo& info)
{
    ShowAnnounced(ui->UserOptIDLabel, QStringLiteral("QOR"));
    m_deviceClock = info.LifeCounter;
}

bool TQORIRMainForm::busy() const { return m_runner && m_runner->busy(); }

void TQORIRMainForm::CancelOperation()
{
    if (m_runner)
        m_runner->RequestCancel();
}

void TQORIRMainForm::RefuseWhileBusy()
{
    // The running operation keeps the link; this click does nothing.
    ShowStatus(kWhite, kBlack, m_runningStatus + QStringLiteral("  [busy]"));
}

std::optional<LinkResult> TQORIRMainForm::RunOperation(int operationText,
                                                        const std::function<LinkResult(TComSGD&)>& steps,
                                                        const OperationStyle& style)
{
    return RunOperation(
        operationText, Steps([steps](TComSGD& link, OperationContext&) { return steps(link); }), style);
}

std::optional<LinkResult> TQORIRMainForm::RunOperation(int operationText, const Steps& steps,
                                                        const OperationStyle& style)
{
    if (m_runner->busy()) {
        RefuseWhileBusy();
        return std::nullopt;
    }
    const QString name = T(operationText);
    if (style.clearHibernate)
        m_hibernateConfirmed = false;
    m_runningStatus = StartStatusText(name);
    if (style.startStatus)
        ShowStatus(kWhite, kBlack, m_runningStatus);
    const QPointer<TQORIRMainForm> self(this);
    std::optional<OperationOutcome> outcome = m_runner->run(steps);
    // The window may have been destroyed by an event handled meanwhile.
    if (!self)
        return std::nullopt;
    if (!outcome) {
        RefuseWhileBusy();
        return std::nullopt;
    }
    if (style.mapResult)
        outcome->result = style.mapResult(outcome->result);
    if (m_portResetPending) {
        m_portResetPending = false;
        RememberedPort = 0;
    }
    if (style.report == OperationStyle::Report::All
        || (style.report == OperationStyle::Report::FailuresOnly && outcome->result != LR::Success))
        FinishOperation(*outcome, name);
    if (m_closePending) {
        m_closePending = false;
        m_closeScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_closeScheduled = false;
            close();
        });
    }
    return outcome->result;
}

// ---------------------------------------------------------------------------
// Device settings view

void TQORIRMainForm::ShowDeviceSettings() { m_settingsPanel->ShowDeviceSettings(); }

void TQORIRMainForm::TakeDetectorPages(const PageImage& pages)
{
    m_pages = pages;
    m_pagesFromDetector = true;
    ShowDeviceSettings();
    // The stamps count from the life counter of the identification just made.
    const QDateTime now = QDateTime::currentDateTime();
    m_dueDates->Show(ComputeDueDates(m_deviceClock, pages, now, now));
}

void TQORIRMainForm::ReadDeviceClick() { m_settingsPanel->UserReadDeviceBtnClick(); }

void TQORIRMainForm::PortResetClick()
{
    // The link's thread owns RememberedPort while an operation runs; the
    // reset then takes effect when it has ended.
    if (m_runner->busy())
        m_portResetPending = true;
    else
        RememberedPort = 0;
}

void TQORIRMainForm::NextPanelClick()
{
    ui->MainPanelStack->setCurrentWidget(ui->FactoryOptPanel);
}

void TQORIRMainForm::PrevPanelClick()
{
    ui->MainPanelStack->setCurrentWidget(ui->UserOptPanel);
}

void TQORIRMainForm::EnableFactoryItems(bool on)
{
    // Hidden is not enough: a hidden item can still be triggered (by an
    // accessibility client, a stale shortcut), a disabled one cannot.
    for (QAction* a : {ui->MainMenuFunctionMenu->menuAction(), ui->MainMenuGasReadingMenu,
                       ui->MainMenuChangeSpangasMenu})
        a->setEnabled(on);
    ui->UserOptTurnOffBtn->setEnabled(on);
}

void TQORIRMainForm::EnterFactoryMode()
{
    m_factoryMode = true;
    EnableFactoryItems(true);
    ui->MainMenuFunctionMenu->menuAction()->setVisible(true);
    ui->UserOptTurnOffBtn->setVisible(true);
    ui->FactoryOptUnitPanel->setVisible(true);
    FitMinimumSize();
    KeepOnScreen();
}

void TQORIRMainForm::KeepOnScreen()
{
    // A window grown by a new minimum (factory mode, a larger font) stays
    // whole on its screen.
    if (!isVisible() || !screen())
        return;
    const QRect outer = frameGeometry();
    WindowPlacement placement = PlacementOfFrame(outer);
    placement = PlacementOnScreen(placement, {screen()->availableGeometry()});
    if (placement.width != outer.width() || placement.height != outer.height())
        resize(InnerSize(placement, FrameMargins(outer, geometry())));
    if (QPoint(placement.left, placement.top) != outer.topLeft())
        move(placement.left, placement.top);
}

// ---------------------------------------------------------------------------
// Window events

bool TQORIRMainForm::event(QEvent* e)
{
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate && m_firstActivation)
        FirstActivate();
    return handled;
}

void TQORIRMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Some platforms never activate a window (offscreen, some window
    // managers); the first showing then counts as the first activation.
    if (m_firstActivation)
        QTimer::singleShot(0, this, [this] {
            if (m_firstActivation)
                FirstActivate();
        });
}

void TQORIRMainForm::FirstActivate()
{
    m_firstActivation = false;
    // The saved sizes are outer sizes: the frame the window manager draws is
    // taken off before the inner size is set.
    // The whole window lies on a screen: a placement saved on a larger
    // screen, or at a smaller scale, is cut down and moved into it.
    const WindowPlacement placement = ReadWindowPlacement(SettingsFilePath());
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens << s->availableGeometry();
    const QMargins frame = FrameMargins(frameGeometry(), geometry());
    WindowPlacement fitted = PlacementOnScreen(placement, screens);
    FitMinimumSize();
    resize(InnerSize(fitted, frame));
    fitted.width = frameGeometry().width();
    fitted.height = frameGeometry().height();
    fitted = PlacementOnScreen(fitted, screens);
    move(fitted.left, fitted.top);
    ShowDeviceSettings();
    ShowSharpPictures();
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, &TQORIRMainForm::ShowSharpPictures, Qt::UniqueConnection);
    // Reading the detector is the usual first step.
    ui->UserOptReadDeviceBtn->setFocus();
    m_timeTimer->start();
    ClockTick();
    emit firstActivationDone();
}

void TQORIRMainForm::ShowSharpPictures()
{
    // The logo and the Open button's picture from the files that suit the
    // screen's pixel ratio, so that they are not blown up blurred.
    const qreal ratio = devicePixelRatioF();
    ui->CustomerImage->setPixmap(SharpPicture(QStringLiteral(":/lumaro/logo.png"), QSize(120, 88), ratio));
    // The desktop's own icon, where it has one, is drawn sharp already.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open")))
        ui->UserOptFMOpenBtn->setIcon(
            QIcon(SharpPicture(QStringLiteral(":/lumaro/open.png"), ui->UserOptFMOpenBtn->iconSize(), ratio)));
}

void TQORIRMainForm::ClockTick()
{
    ui->StatusTimeLabel->setText(ClockText(QDateTime::currentDateTime()));
    // The history writes off the window's thread; a failure is said on the
    // tick after it happened.
    m_historyWarning->Poll();
}

void TQORIRMainForm::closeEvent(QCloseEvent* e)
{
    if (m_upgradeRunning) {
        e->ignore();
        return;
    }
    if (m_runner && m_runner->busy()) {
        // Closed as soon as the running operation has ended; long work ends
        // early on the cancel.
        m_closePending = true;
        m_runner->RequestCancel();
        e->ignore();
        return;
    }
    const WindowPlacement p = PlacementOfFrame(frameGeometry());
    QString error;
    if (!WriteWindowPlacement(SettingsFilePath(), p, &error))
        qWarning("The window placement could not be saved: %s", qPrintable(error));
    e->accept();
}

bool TQORIRMainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->MainMenu && e->type() == QEvent::KeyPress
        && ui->MainMenu->activeAction() == ui->MainMenuExitMenu) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Up:
        case Qt::Key_Down: return true;
        default: return false;
        }
    }
    if (watched == ui->CustomerLabel && e->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        const Qt::KeyboardModifiers held = mouse->modifiers();
        if ((held & Qt::ControlModifier) && (held & Qt::ShiftModifier))
            EnterFactoryMode();
        return false;
    }
    if (watched == ui->CustomerLabel && e->type() == QEvent::KeyPress) {
        // The double-click's keys with Return, on the focused label.
        const auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers held = key->modifiers();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (held & Qt::ControlModifier)
            && (held & Qt::ShiftModifier)) {
            EnterFactoryMode();
            return true;
        }
        return false;
    }
    if (watched == ui->CustomerUrlLabel && e->type() == QEvent::KeyPress) {
        // The link label moves between its links itself and, with its one
        // link, would keep the focus on Shift+Tab: both keys leave it.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const bool forward = key == Qt::Key_Tab && !(static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(forward);
            return true;
        }
        return false;
    }
    if (watched == ui->CustomerImage && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            QDesktopServices::openUrl(kMakerWebAddress);
            return true;
        }
        return false;
    }
    if (watched == ui->CustomerImage && e->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::LeftButton && ui->CustomerImage->rect().contains(mouse->position().toPoint()))
            QDesktopServices::openUrl(kMakerWebAddress);
        return false;
    }
    return QMainWindow::eventFilter(watched, e);
}
