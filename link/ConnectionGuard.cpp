#include "ConnectionGuard.h"

#include <atomic>
#include <cstring>

#include "CommandCodes.h"
#include "PageFields.h"
#include "Sequences.h"

namespace {

std::atomic<OperationObserver*> g_sessionObserver{nullptr};
thread_local OperationDraft* t_draft = nullptr;

constexpr int kLogoOffset = 67;
constexpr int kLogoSize = 16;
constexpr int kSpanGasEnd = 22;  // the sensor page's span gas: bytes 20 and 21

WirePage WireOf(const SettingsPage& p) { return EncodeSettingsPage(p); }
WirePage WireOf(const SensorPage& p) { return EncodeSensorPage(p); }

// What the path sees of one operation on the link: the reads go into the
// draft, the first write is preceded by the backup, every page write is
// read back.
class OperationWatch : public LinkWatch {
public:
    explicit OperationWatch(OperationDraft& draft) : m_draft(draft) {}

    void InfoRead(const DeviceInfo& info) override
    {
        if (!m_draft.wrote)
            m_draft.identity = info;
    }

    void PageRead(std::uint8_t select, const WirePage& wire) override
    {
        const bool settings = select == Cmd::SelectSettingsPage;
        std::optional<WirePage>& slot = m_draft.wrote ? (settings ? m_draft.settingsAfter : m_draft.sensorAfter)
                                                      : (settings ? m_draft.settingsBefore : m_draft.sensorBefore);
        slot = wire;
    }

    LinkResult BeforeWrite(TComSGD& link) override
    {
        if (m_draft.wrote)
            return LR::Success;
        // What this connection has read so far is part of the backup; the
        // rest is read now, each part up to three tries. After a failure a
        // later write of the same connection (the logger's next calibration
        // step) tries again.
        LinkResult r = LR::Success;
        if (!m_draft.identity) {
            DeviceInfo info{};
            r = TryThreeTimes([&] { return link.ReadDeviceInfo(info); });
            if (r == LR::Success)
                m_draft.identity = info;
        }
        if (r == LR::Success && !m_draft.settingsBefore) {
            SettingsPage page{};
            r = TryThreeTimes([&] { return link.ReadSettingsPage(page); });
            if (r == LR::Success)
                m_draft.settingsBefore = WireOf(page);
        }
        if (r == LR::Success && !m_draft.sensorBefore) {
            SensorPage page{};
            r = TryThreeTimes([&] { return link.ReadSensorPage(page); });
            if (r == LR::Success)
                m_draft.sensorBefore = WireOf(page);
        }
        m_draft.backupResult = r;
        if (r != LR::Success)
            return LR::BackupFailed;
        m_draft.wrote = true;
        return LR::Success;
    }

    LinkResult AfterPageWrite(TComSGD& link, std::uint8_t select, const WirePage& written, std::uint8_t n) override
    {
        const bool settings = select == Cmd::SelectSettingsPage;
        if (!settings && n >= kSpanGasEnd)
            m_draft.spanGasWritten = true;
        WirePage now{};
        const LinkResult r = ReadBack(link, settings, now);
        if (r != LR::Success)
            return r;
        return Compare(settings ? PageKind::Settings : PageKind::Sensor, written, now, 0, n);
    }

    LinkResult AfterLogoStored(TComSGD& link, const QByteArray& logo) override
    {
        WirePage now{};
        const LinkResult r = ReadBack(link, true, now);
        if (r != LR::Success)
            return r;
        WirePage expected = now;
        std::memcpy(expected.data() + kLogoOffset, logo.constData(), kLogoSize);
        return Compare(PageKind::Settings, expected, now, kLogoOffset, kLogoOffset + kLogoSize);
    }

private:
    // Reads the page just written, up to three tries; it becomes the draft's
    // page after the operation.
    LinkResult ReadBack(TComSGD& link, bool settings, WirePage& out)
    {
        LinkResult r;
        if (settings) {
            SettingsPage page{};
            r = TryThreeTimes([&] { return link.ReadSettingsPage(page); });
            out = WireOf(page);
        } else {
            SensorPage page{};
            r = TryThreeTimes([&] { return link.ReadSensorPage(page); });
            out = WireOf(page);
        }
        if (r == LR::Success)
            (settings ? m_draft.settingsAfter : m_draft.sensorAfter) = out;
        return r;
    }

    LinkResult Compare(PageKind page, const WirePage& written, const WirePage& read, int from, int to)
    {
        WirePage expected = read;
        std::memcpy(expected.data() + from, written.data() + from, std::size_t(to - from));
        const QStringList differ = DifferingPageFields(page, expected, read, to);
        if (differ.isEmpty())
            return LR::Success;
        for (const QString& f : differ) {
            if (!m_draft.differingFields.contains(f))
                m_draft.differingFields << f;
        }
        return LR::VerifyFailed;
    }

    OperationDraft& m_draft;
};

// The draft and the watch of one operation, in place for as long as it runs
// (operations may nest: the one outside gets its own back).
class DraftScope {
public:
    DraftScope(TComSGD& link, OperationDraft& draft)
        : m_link(link), m_watch(draft), m_previousDraft(t_draft), m_previousWatch(link.SetWatch(&m_watch))
    {
        t_draft = &draft;
    }
    ~DraftScope()
    {
        m_link.SetWatch(m_previousWatch);
        t_draft = m_previousDraft;
    }
    DraftScope(const DraftScope&) = delete;
    DraftScope& operator=(const DraftScope&) = delete;

private:
    TComSGD& m_link;
    OperationWatch m_watch;
    OperationDraft* m_previousDraft;
    LinkWatch* m_previousWatch;
};

void TellClosed(OperationObserver* observer, OperationContext* ctx, const DeviceOperation& op, LinkResult r,
                OperationDraft& draft)
{
    if (ctx && r == LR::VerifyFailed)
        ctx->setResultDetail(draft.differingFields.join(QStringLiteral(", ")));
    if (observer)
        observer->Closed(op, r, draft);
}

}  // namespace

OperationDraft* CurrentOperationDraft() { return t_draft; }

void OperationRecordHold::Attach()
{
    if (OperationDraft* d = CurrentOperationDraft())
        d->hold = this;
}

void OperationRecordHold::Release()
{
    if (auto submit = std::exchange(m_submit, {}))
        submit(m_file);
}

void SetSessionObserver(OperationObserver* observer) { g_sessionObserver.store(observer, std::memory_order_release); }

OperationObserver* SessionObserver() { return g_sessionObserver.load(std::memory_order_acquire); }

LinkResult RunDeviceOperation(TComSGD& link, const DeviceOperation& op,
                              const std::function<LinkResult(TComSGD&)>& commands, OperationContext* ctx)
{
    OperationObserver* observer = ctx && ctx->observer() ? ctx->observer() : SessionObserver();
    OperationDraft draft;
    draft.started = QDateTime::currentDateTimeUtc();
    bool connected = false;
    bool ran = false;
    LinkResult r = LR::Success;
    try {
        const DraftScope scope(link, draft);
        r = link.Connect(RememberedPort, kWakeUpSeconds);
        connected = r == LR::Success;
        if (connected && observer)
            observer->Connected(op, link);
        if (commands && (connected || (op.retriesWakeUp && r == LR::NoWakeUp))) {
            ran = true;
            r = commands(link);
        }
    } catch (const PortError&) {
        link.Disconnect(LR::PortError);
        TellClosed(observer, ctx, op, LR::PortError, draft);
        throw;
    } catch (...) {
        // Disconnect signs off exactly after the results of an answering
        // detector; the last exchange tells whether it still was.
        link.Disconnect(connected || ran ? link.LastExchange() : LinkResult(LR::PortError));
        TellClosed(observer, ctx, op, LR::PortError, draft);
        throw;
    }
    link.Disconnect(r);
    TellClosed(observer, ctx, op, r, draft);
    return r;
}
