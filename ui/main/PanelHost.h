#pragma once
// What a panel of the main window sees of the window: the operation frame
// (run an operation, the status line, the closing report), the prompts, the
// page image, the texts of the chosen language, the window's flags and the
// form's widgets. TQORIRMainForm implements it; a panel keeps a reference.
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include "GlobalUtils.h"
#include "OperationContext.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "SGDComms.h"
#include "Sequences.h"

namespace Ui {
class TQORIRMainForm;
}
class QWidget;

// How the frame treats one operation.
struct OperationStyle {
    bool clearHibernate = true;  // most operations clear HibernateConfirmed
    bool startStatus = true;     // Sensor Calibration reports failures only
    // Maps the result before it is reported (e.g. 177 to 193 for Turn Off).
    std::function<LinkResult(LinkResult)> mapResult;
    // Which results the closing report shows: every one; failures only (a
    // success leaves the status line as the operation set it); none (the
    // output tests fail silently).
    enum class Report { All, FailuresOnly, None };
    Report report = Report::All;
};

class PanelHost {
public:
    using Steps = OperationRunner::ContextSteps;

    virtual ~PanelHost() = default;

    // One device operation: the start status (text operationText and "..."),
    // steps on the link's thread (they connect and disconnect themselves, see
    // InConnection), the closing report under that name. Returns the reported
    // result, or nothing when another operation still runs (the click is then
    // refused with a status text) or when the window went away meanwhile (the
    // caller then touches nothing of the window or of itself).
    virtual std::optional<LinkResult> RunOperation(int operationText, const Steps& steps,
                                                   const OperationStyle& style) = 0;
    std::optional<LinkResult> RunOperation(int operationText, const Steps& steps)
    {
        return RunOperation(operationText, steps, OperationStyle{});
    }

    // The status line and the closing report (window's thread).
    virtual void ShowStatus(const QColor& background, const QColor& text, const QString& statusText) = 0;
    virtual void FinishOperation(LinkResult result, const QString& operationName) = 0;
    virtual void FinishOperation(const OperationOutcome& outcome, const QString& operationName) = 0;

    // Inside steps (link thread, open connection): clears the identity label,
    // reads the identity, shows it and checks the model code.
    virtual LinkResult IdentifyDevice(TComSGD& link, std::uint8_t expectedModel, DeviceInfo& info) = 0;
    // Inside steps, open connection: the settings view's page read (shown on
    // the window's thread) and its page write by mode.
    virtual LinkResult ReadDeviceSettings(TComSGD& link) = 0;
    virtual LinkResult WriteDeviceSettings(TComSGD& link, std::uint8_t mode) = 0;
    // Window's thread: fills the settings view from the page image.
    virtual void ShowDeviceSettings() = 0;

    // An operation runs; a click meanwhile calls RefuseWhileBusy and stops.
    virtual bool busy() const = 0;
    virtual void RefuseWhileBusy() = 0;
    // Sets the cancel flag of the running operation (a Cancel or Stop button).
    virtual void CancelOperation() = 0;
    // Progress and samples of the running operation arrive as signals of the
    // runner, on the window's thread.
    virtual OperationRunner& runner() = 0;

    virtual Prompts& prompts() = 0;
    // Text n of the chosen language (empty when the language lacks it).
    virtual QString Text(int n) const = 0;

    // The window's working copy of the two pages (window's thread).
    virtual const PageImage& pageImage() const = 0;
    virtual void setPageImage(const PageImage& image) = 0;
    // The life counter of the last successful identification.
    virtual std::uint32_t deviceClock() const = 0;

    virtual bool factoryMode() const = 0;
    virtual bool hibernateConfirmed() const = 0;
    virtual void setHibernateConfirmed(bool on) = 0;
    // A firmware transfer runs: the window refuses to close.
    virtual bool upgradeRunning() const = 0;
    virtual void setUpgradeRunning(bool on) = 0;
    // The loaded firmware image and the path it was loaded from.
    virtual QByteArray& firmwareImage() = 0;
    virtual QString lastFirmwarePath() const = 0;
    virtual void setLastFirmwarePath(const QString& path) = 0;

    // Parent for dialogs the panel opens.
    virtual QWidget* windowWidget() = 0;
    // The form's widgets.
    virtual Ui::TQORIRMainForm* form() const = 0;
};

// A panel: one feature of the main window, bound to its own widgets of the
// form and to the host. Constructed by the window, which it outlives not.
class Panel : public QObject {
    Q_OBJECT
protected:
    Panel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : QObject(parent), m_host(host), ui(form) {}

    PanelHost& m_host;
    Ui::TQORIRMainForm* ui;
};

// Connect to the remembered port, run commands, disconnect with the result.
LinkResult InConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& commands);

// The window's identification as a step of a shared sequence (inside steps,
// open connection): shows the identity and checks model 1.
IdentifyStep WindowIdentify(PanelHost& host);

// From inside steps: the pages just read become the window's and are shown.
void TakeAndShowPages(PanelHost& host, const PageImage& pages);
