#pragma once
// The main window: identity and settings of the detector, the operation
// buttons, the language and font menus, the status line with its clock and
// the hidden factory mode.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QByteArray>
#include <QColor>
#include <QMainWindow>
#include <QString>

#include "Captions.h"
#include "GlobalUtils.h"
#include "OperationRunner.h"
#include "PanelHost.h"
#include "Prompts.h"

namespace Ui {
class TQORIRMainForm;
}
class QAction;
class QActionGroup;
class QScrollArea;
class QDateTime;
class QTimer;
class ConfigFilePanel;
class DueDatesView;
class EventLogPanel;
class FactoryPanel;
class FirmwarePanel;
class HistoryPanel;
class HistoryWarningLine;
class SensorToolsPanel;
class SettingsPanel;
class StatusLogPanel;

class TQORIRMainForm : public QMainWindow, public PanelHost {
    Q_OBJECT
public:
    using LinkFactory = std::function<std::unique_ptr<TComSGD>()>;

    // prompts: the boxes and dialogs (the window's own Qt prompts when null);
    // linkFactory: makes the one link object on the link's thread (the
    // system's serial port when empty).
    explicit TQORIRMainForm(Prompts* prompts = nullptr, LinkFactory linkFactory = {}, QWidget* parent = nullptr);
    ~TQORIRMainForm() override;

    // The captions of the form's controls, set by ApplyLanguage.
    static std::span<const CaptionRow> Captions();
    // A note shown after the caption, e.g. that the detector is simulated.
    void SetCaptionNote(const QString& note);
    // The same from a text of the chosen language, set again at each change
    // of language.
    void SetCaptionNoteText(int textNumber);
    // The clock text of a moment: "yy-mm-dd hh:nn:ss".
    static QString ClockText(const QDateTime& when);

    // Languages.
    void UpdateLanguageMenu();
    void ApplyLanguage();
    void ChooseLanguage(int index);  // a language item was clicked
    void ChooseFont();               // the font item was clicked

    // Operation frame. ShowStatus and FinishOperation run on the window's thread.
    void ShowStatus(const QColor& background, const QColor& text, const QString& statusText) override;
    void FinishOperation(LinkResult result, const QString& operationName) override;
    void FinishOperation(const OperationOutcome& outcome, const QString& operationName) override;
    // Inside an operation's steps (link thread): the identity label as
    // IdentifyDevice clears and shows it.
    IdentityDisplay identityDisplay() override;
    void ShowDeviceIdentity(const DeviceInfo& info);

    using OperationStyle = ::OperationStyle;
    // One device operation (see PanelHost). Steps that need no context may
    // take the link alone.
    using PanelHost::RunOperation;
    std::optional<LinkResult> RunOperation(int operationText, const Steps& steps,
                                           const OperationStyle& style) override;
    std::optional<LinkResult> RunOperation(int operationText, const std::function<LinkResult(TComSGD&)>& steps,
                                           const OperationStyle& style = {});
    bool busy() const override;
    bool closePending() const override { return m_closePending || m_closeScheduled; }
    void RefuseWhileBusy() override;
    void CancelOperation() override;

    // Device settings view (see SettingsPanel): fills the controls from the
    // page image.
    void ShowDeviceSettings();

    // Handlers.
    void ReadDeviceClick();
    void PortResetClick();
    void NextPanelClick();
    void PrevPanelClick();
    void EnterFactoryMode();

    // State of the window for the operations of the window.
    bool factoryMode() const override { return m_factoryMode; }
    bool hibernateConfirmed() const override { return m_hibernateConfirmed; }
    void setHibernateConfirmed(bool on) override { m_hibernateConfirmed = on; }
    bool upgradeRunning() const override { return m_upgradeRunning.load(); }
    void setUpgradeRunning(bool on) override { m_upgradeRunning.store(on); }
    const PageImage& pageImage() const override { return m_pages; }
    void setPageImage(const PageImage& image) override { m_pages = image; }
    void TakeDetectorPages(const PageImage& pages) override;
    bool pagesFromDetector() const override { return m_pagesFromDetector; }
    std::uint32_t deviceClock() const override { return m_deviceClock; }
    QByteArray& firmwareImage() override { return m_firmwareImage; }
    void setLastFirmwarePath(const QString& path) override { m_lastFirmwarePath = path; }
    OperationRunner& runner() override { return *m_runner; }
    Prompts& prompts() override { return *m_prompts; }
    QString Text(int n) const override;
    QWidget* windowWidget() override { return this; }

    // The panels, one per feature.
    SettingsPanel& settingsPanel() const { return *m_settingsPanel; }
    FirmwarePanel& firmwarePanel() const { return *m_firmwarePanel; }
    EventLogPanel& eventLogPanel() const { return *m_eventLogPanel; }
    StatusLogPanel& statusLogPanel() const { return *m_statusLogPanel; }
    FactoryPanel& factoryPanel() const { return *m_factoryPanel; }
    ConfigFilePanel& configFilePanel() const { return *m_configFilePanel; }
    SensorToolsPanel& sensorToolsPanel() const { return *m_sensorToolsPanel; }
    HistoryPanel& historyPanel() const { return *m_historyPanel; }

signals:
    // The first activation has been handled (placement, pages, clock).
    void firstActivationDone();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FirstActivate();
    void ClockTick();
    void UpdateAccessibleNames();
    // The factory mode's hidden menu items and button can be invoked only
    // while factory mode is on.
    void EnableFactoryItems(bool on);
    void FitMinimumSize();
    void UseFont(const QFont& f);
    void KeepOnScreen();
    void ShowSharpPictures();
    QAction* LanguageItem(int position);

    std::unique_ptr<Ui::TQORIRMainForm> ui;
    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts* m_prompts = nullptr;
    std::unique_ptr<OperationRunner> m_runner;
    QActionGroup* m_languageGroup = nullptr;
    QTimer* m_timeTimer = nullptr;
    QScrollArea* m_panelScroll = nullptr;  // holds the panel stack
    QString m_captionNote;
    int m_captionNoteText = 0;    // text number of the note, 0 for a note given as it stands
    QString m_runningStatus;      // start text of the running operation
    QString m_lastFirmwarePath;
    bool m_noLanguageShown = false;
    bool m_closePending = false;  // a close asked for while an operation ran
    bool m_closeScheduled = false;  // that close follows once the operation has ended
    bool m_portResetPending = false;

    bool m_firstActivation = true;
    PageImage m_pages{};
    bool m_pagesFromDetector = false;
    bool m_hibernateConfirmed = false;
    // Read by the close request while the transfer's loop may set it.
    std::atomic<bool> m_upgradeRunning{false};
    QByteArray m_firmwareImage;
    std::uint32_t m_deviceClock = 0;
    bool m_factoryMode = false;

    // Children of the window; they go with it.
    SettingsPanel* m_settingsPanel = nullptr;
    FirmwarePanel* m_firmwarePanel = nullptr;
    EventLogPanel* m_eventLogPanel = nullptr;
    StatusLogPanel* m_statusLogPanel = nullptr;
    FactoryPanel* m_factoryPanel = nullptr;
    ConfigFilePanel* m_configFilePanel = nullptr;
    SensorToolsPanel* m_sensorToolsPanel = nullptr;
    HistoryPanel* m_historyPanel = nullptr;
    HistoryWarningLine* m_historyWarning = nullptr;
    // When calibration and bump test are due, after every read of the detector.
    std::unique_ptr<DueDatesView> m_dueDates;
};
