#pragma once
// What a panel of the main window sees of the window: the operation frame
// (run an operation, the status line, the closing report), the identity
// label as the identification shows it, the prompts, the page image, the
// texts of the chosen language and the window's flags. TQORIRMainForm
// implements it; a panel keeps a reference, and holds its own widgets.
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>

#include "ConnectionGuard.h"
#include "GlobalUtils.h"
#include "OperationContext.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "SGDComms.h"
#include "Sequences.h"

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
    // steps on the link's thread (they connect and disconnect themselves
    // through RunDeviceOperation), the closing report under that name.
    // Returns the reported result, or nothing when another operation still
    // runs (the click is then refused with a status text) or when the window
    // went away meanwhile (the caller then touches nothing of the window or
    // of itself).
    virtual std::optional<LinkResult> RunOperation(int operationText, const Steps& steps,
                                                   const OperationStyle& style) = 0;
    std::optional<LinkResult> RunOperation(int operationText, const Steps& steps)
    {
        return RunOperation(operationText, steps, OperationStyle{});
    }
    // The same over one connection: the commands run inside the operation
    // op of RunDeviceOperation, with the operation's context.
    using Commands = std::function<LinkResult(TComSGD&, OperationContext&)>;
    std::optional<LinkResult> RunConnected(int operationText, const DeviceOperation& op, const Commands& commands,
                                           const OperationStyle& style = {});
    // A close request came while an operation ran: the window closes when
    // the operation has ended, and a caller opens nothing more.
    virtual bool closePending() const = 0;

    // The status line and the closing report (window's thread).
    virtual void ShowStatus(const QColor& background, const QColor& text, const QString& statusText) = 0;
    virtual void FinishOperation(LinkResult result, const QString& operationName) = 0;
    virtual void FinishOperation(const OperationOutcome& outcome, const QString& operationName) = 0;

    // What IdentifyDevice shows inside steps (link thread): the identity
    // label cleared, then "QOR" and the kept life counter.
    virtual IdentityDisplay identityDisplay() = 0;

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
    // Pages read from a detector become the window's and are shown.
    virtual void TakeDetectorPages(const PageImage& pages) = 0;
    // The page image holds values read from a detector (false until the
    // first read: it then holds the placeholders of the default image).
    virtual bool pagesFromDetector() const = 0;
    // The life counter of the last successful identification.
    virtual std::uint32_t deviceClock() const = 0;

    virtual bool factoryMode() const = 0;
    virtual bool hibernateConfirmed() const = 0;
    virtual void setHibernateConfirmed(bool on) = 0;
    // A firmware transfer runs: the window refuses to close.
    virtual bool upgradeRunning() const = 0;
    virtual void setUpgradeRunning(bool on) = 0;
    // The loaded firmware image, and where it was loaded from.
    virtual QByteArray& firmwareImage() = 0;
    virtual void setLastFirmwarePath(const QString& path) = 0;

    // Parent for dialogs the panel opens.
    virtual QWidget* windowWidget() = 0;
};

// A panel: one feature of the main window, bound to its own widgets (handed
// to it by the window) and to the host. Constructed by the window, which it
// outlives not.
class Panel : public QObject {
    Q_OBJECT
protected:
    Panel(PanelHost& host, QObject* parent) : QObject(parent), m_host(host) {}

    PanelHost& m_host;
};

// From inside steps: the pages just read from the detector become the
// window's and are shown.
void TakeAndShowPages(PanelHost& host, const PageImage& pages);
