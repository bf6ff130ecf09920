#include "FirmwarePanel.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "AccessibleLabels.h"
#include "DeviceUtils.h"
#include "Firmware.h"
#include "FirmwareUpgrade.h"
#include "ProfileFile.h"
#include "Settings.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QString kCR = QStringLiteral("\r");

}  // namespace

FirmwarePanel::FirmwarePanel(PanelHost& host, const FirmwareWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    connect(m_ui.UserOptFMOpenBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMOpenBtnClick);
    connect(m_ui.UserOptFMUpgradeBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMUpgradeBtnClick);
    connect(m_ui.UserOptFMCancelBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMCancelBtnClick);
    m_ui.UserOptFMGuage->setRange(0, kFirmwareImageSize);
    m_ui.UserOptFMUpgradeBtn->setEnabled(false);
    m_ui.UserOptFMCancelBtn->setEnabled(false);
    // Escape anywhere in the window cancels a running upgrade, as Cancel does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_ui.UserOptFMCancelBtn->window());
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_host.upgradeRunning() && m_ui.UserOptFMCancelBtn->isEnabled())
            UserOptFMCancelBtnClick();
    });
}

void FirmwarePanel::LoadLastImage(const QString& path)
{
    LoadFirmwareFile(path, true);
}

void FirmwarePanel::ShowImageState(const QString& path, const QByteArray& image)
{
    ShowAnnounced(m_ui.UserOptFMFileLabel, path);
    if (image.isEmpty()) {
        m_ui.UserOptFMDescLabel->setText(m_host.Text(223) + QStringLiteral(" ... ") + m_host.Text(224));
    } else {
        const FirmwareHeader header = ReadFirmwareHeader(image);
        m_ui.UserOptFMDescLabel->setText(m_host.Text(223) + QStringLiteral(" ... ") + m_host.Text(203) +
                                        FormatFirmwareVersion(header.version));
    }
    // A running transfer keeps the button off until it ends.
    m_ui.UserOptFMUpgradeBtn->setEnabled(!image.isEmpty() && !m_host.upgradeRunning());
}

void FirmwarePanel::LoadFirmwareFile(const QString& path, bool quiet)
{
    if (!quiet)
        m_host.ShowStatus(kWhite, kBlack, m_host.Text(422) + QStringLiteral(" ..."));
    const FirmwareFile file = ::LoadFirmwareFile(path);
    // A transfer that runs keeps its own copy; the loaded image changes here.
    m_host.firmwareImage().clear();
    if (file.result == LR::Success) {
        SetFolder(QStringLiteral("Upgrade"), QFileInfo(path).absolutePath());
        WriteProfileString(SettingsFilePath(), QStringLiteral("Folder"), QStringLiteral("UpgradeFile"), path);
        m_host.setLastFirmwarePath(path);
        m_host.firmwareImage() = file.image;
        ShowImageState(path, file.image);
    } else {
        ShowImageState(QString(), QByteArray());
    }
    if (!quiet)
        m_host.FinishOperation(file.result, m_host.Text(422));
}

void FirmwarePanel::UserOptFMOpenBtnClick()
{
    const QString file = m_host.prompts().openFile(m_host.Text(421), GetFolder(QStringLiteral("Upgrade")),
                                                   QStringLiteral("Image File|*.img"), QStringLiteral("img"));
    if (!file.isEmpty())
        LoadFirmwareFile(file, false);
}

LinkResult FirmwarePanel::CheckFirmwareCompatibility(const QByteArray& image)
{
    const std::optional<LinkResult> r = m_host.RunOperation(423, [this, image](TComSGD& link, OperationContext& ctx) {
        FirmwareCheckHooks hooks;
        hooks.display = m_host.identityDisplay();
        hooks.confirmDowngrade = [this](const FirmwareHeader&, const DeviceInfo&) {
            // ctx.Ask runs this on the window's thread.
            return m_host.prompts().message(m_host.Text(102), m_host.Text(482) + kCR + m_host.Text(101),
                                            Prompts::Icon::Question, Prompts::Buttons::YesNoDefaultNo) == Prompts::Answer::Yes;
        };
        return ::CheckFirmwareCompatibility(link, ctx, image, hooks);
    });
    return r ? *r : LinkResult(LR::Error);
}

LinkResult FirmwarePanel::TransferImage(const QByteArray& image)
{
    const std::optional<LinkResult> r = m_host.RunOperation(
        338,
        [this, image](TComSGD& link, OperationContext& ctx) {
            // A Cancel made during the check already cleared the flag: the
            // transfer then ends with 134 before it connects.
            if (!m_host.upgradeRunning())
                ctx.RequestCancel();
            return RunFirmwareTransfer(link, ctx, image);
        },
        OperationStyle{false, true, {}});
    return r ? *r : LinkResult(LR::Error);
}

void FirmwarePanel::UserOptFMUpgradeBtnClick()
{
    if (m_host.busy() || m_host.upgradeRunning()) {
        m_host.RefuseWhileBusy();
        return;
    }
    const QByteArray image = m_host.firmwareImage();  // the transfer's own copy
    if (image.size() != kFirmwareImageSize)
        return;
    const QPointer<FirmwarePanel> self(this);
    m_host.setHibernateConfirmed(false);
    m_host.setUpgradeRunning(true);
    // The focus goes to Cancel, which stays usable while the transfer runs,
    // and not on to the next control in the window.
    m_ui.UserOptFMCancelBtn->setEnabled(true);
    m_ui.UserOptFMCancelBtn->setFocus(Qt::OtherFocusReason);
    m_ui.UserOptFMUpgradeBtn->setEnabled(false);

    const LinkResult checked = CheckFirmwareCompatibility(image);
    if (!self)
        return;  // the window went away meanwhile
    if (checked == LR::Success) {
        m_ui.UserOptFMGuage->setValue(0);
        m_transferring = true;
        const QMetaObject::Connection gauge =
            connect(&m_host.runner(), &OperationRunner::progress, this, [this](qint64 done, qint64 total) {
                if (m_transferring && total == kFirmwareImageSize)
                    m_ui.UserOptFMGuage->setValue(int(done));
            });
        TransferImage(image);
        if (!self)
            return;
        disconnect(gauge);
        m_transferring = false;
    }

    m_host.setUpgradeRunning(false);
    m_ui.UserOptFMUpgradeBtn->setEnabled(!m_host.firmwareImage().isEmpty());
    // Cancel had the focus: it goes back to Upgrade, or to Open.
    if (m_ui.UserOptFMCancelBtn->hasFocus()) {
        if (m_ui.UserOptFMUpgradeBtn->isEnabled())
            m_ui.UserOptFMUpgradeBtn->setFocus(Qt::OtherFocusReason);
        else
            m_ui.UserOptFMOpenBtn->setFocus(Qt::OtherFocusReason);
    }
    m_ui.UserOptFMCancelBtn->setEnabled(false);
}

void FirmwarePanel::UserOptFMCancelBtnClick()
{
    m_host.setUpgradeRunning(false);
    if (m_host.busy())
        m_host.CancelOperation();
}
