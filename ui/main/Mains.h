#pragma once
// The main window: identity and settings of the detector, the operation
// buttons, the language and font menus, the status line with its clock and
// the hidden factory mode.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QMainWindow>
#include <QString>

#include "GlobalUtils.h"
#include "OperationRunner.h"
#include "Prompts.h"

namespace Ui {
class TQORIRMainForm;
}
class QAction;
class QActionGroup;
class QDateTime;
class QTimer;

class TQORIRMainForm : public QMainWindow {
    Q_OBJECT
public:
    using LinkFactory = std::function<std::unique_ptr<TComSGD>()>;

    // prompts: the boxes and dialogs (the window's own Qt prompts when null);
    // linkFactory: makes the one link object on the link's thread (the
    // system's serial port when empty).
    explicit TQORIRMainForm(Prompts* prompts = nullptr, LinkFactory linkFactory = {}, QWidget* parent = nullptr);
    ~TQORIRMainForm() override;

    // The caption the window is created with.
    static QString BaseCaption();
    // A note shown after the caption, e.g. that the detector is simulated.
    void SetCaptionNote(const QString& note);
    // The clock text of a moment: "yy-mm-dd hh:nn:ss".
    static QString ClockText(const QDateTime& when);

    // Languages.
    void UpdateLanguageMenu();
    void ApplyLanguage();
    void ChooseLanguage(int index);  // a language item was clicked
    void ChooseFont();               // the font item was clicked

    // Operation frame. ShowStatus and FinishOperation run on the window's thread.
    void ShowStatus(const QColor& background, const QColor& text, const QString& statusText);
    void FinishOperation(LinkResult result, const QString& operationName);
    void FinishOperation(const OperationOutcome& outcome, const QString& operationName);
    // Inside an operation's steps (link thread): clears the identity label,
    // reads the identity block, shows it and checks the model code.
    LinkResult IdentifyDevice(TComSGD& link, std::uint8_t expectedModel, DeviceInfo& info);
    void ShowDeviceIdentity(const DeviceInfo& info);

    struct OperationStyle {
        bool clearHibernate = true;  // most operations clear HibernateConfirmed
        bool startStatus = true;     // Sensor Calibration reports failures only
        // Maps the result before it is reported (e.g. 177 to 193 for Turn Off).
        std::function<LinkResult(LinkResult)> mapResult;
    };
    // One device operation: the start status, steps on the link's thread (they
    // connect and disconnect themselves, see InConnection), the closing
    // report. Returns the reported result, or nothing when another operation
    // still runs (the click is then refused with a status text).
    std::optional<LinkResult> RunOperation(int operationText, const std::function<LinkResult(TComSGD&)>& steps,
                                           const OperationStyle& style);
    std::optional<LinkResult> RunOperation(int operationText, const std::function<LinkResult(TComSGD&)>& steps)
    {
        return RunOperation(operationText, steps, OperationStyle{});
    }
    // Connect to the remembered port, run commands, disconnect with the result.
    static LinkResult InConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& commands);

    // Device settings view. Read/WriteDeviceSettings run inside an
    // operation's steps (link thread, open connection); the others on the
    // window's thread.
    LinkResult ReadDeviceSettings(TComSGD& link);
    LinkResult WriteDeviceSettings(TComSGD& link, std::uint8_t mode);
    void ShowDeviceSettings();
    PageImage CollectSettings() const;

    // Handlers.
    void ReadDeviceClick();
    void WriteDeviceClick();
    void SensorClick();
    void PortResetClick();
    void NextPanelClick();
    void PrevPanelClick();
    void EnterFactoryMode();

    // State of the window for the operations of the window.
    bool factoryMode() const { return m_factoryMode; }
    bool hibernateConfirmed() const { return m_hibernateConfirmed; }
    void setHibernateConfirmed(bool on) { m_hibernateConfirmed = on; }
    bool upgradeRunning() const { return m_upgradeRunning; }
    void setUpgradeRunning(bool on) { m_upgradeRunning = on; }
    const PageImage& pageImage() const { return m_pages; }
    void setPageImage(const PageImage& image) { m_pages = image; }
    std::uint32_t deviceClock() const { return m_deviceClock; }
    QByteArray& firmwareImage() { return m_firmwareImage; }
    const QString& lastFirmwarePath() const { return m_lastFirmwarePath; }
    OperationRunner& runner() { return *m_runner; }
    Prompts& prompts() { return *m_prompts; }
    Ui::TQORIRMainForm* form() const { return ui.get(); }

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
    void FitMinimumSize();
    void RefuseWhileBusy();
    QAction* LanguageItem(int position);

    std::unique_ptr<Ui::TQORIRMainForm> ui;
    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts* m_prompts = nullptr;
    std::unique_ptr<OperationRunner> m_runner;
    QActionGroup* m_languageGroup = nullptr;
    QTimer* m_timeTimer = nullptr;
    QString m_captionNote;
    QString m_runningStatus;      // start text of the running operation
    QString m_lastFirmwarePath;
    bool m_noLanguageShown = false;
    bool m_closePending = false;  // a close asked for while an operation ran
    bool m_portResetPending = false;

    bool m_firstActivation = true;
    PageImage m_pages{};
    bool m_hibernateConfirmed = false;
    bool m_upgradeRunning = false;
    QByteArray m_firmwareImage;
    std::uint32_t m_deviceClock = 0;
    bool m_factoryMode = false;
};
