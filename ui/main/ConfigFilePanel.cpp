#include "ConfigFilePanel.h"

#include <QPushButton>
#include <QFileInfo>

#include "BusyCursor.h"
#include "ConfigFile.h"
#include "ServiceFunctions.h"
#include "Settings.h"

namespace {

const QString kFolderKey = QStringLiteral("Configure");

}  // namespace

ConfigFilePanel::ConfigFilePanel(PanelHost& host, const ConfigFileWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    connect(m_ui.DevReadFileBtn, &QAbstractButton::clicked, this, &ConfigFilePanel::DevReadFileBtnClick);
}

void ConfigFilePanel::DevReadFileBtnClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    const QString path = m_host.prompts().openFile(m_host.Text(404), GetFolder(kFolderKey),
                                                   QStringLiteral("configuration file|*.bin"), QStringLiteral("bin"));
    if (path.isEmpty())
        return;
    const BusyCursor hourglass;

    PanelHost& host = m_host;
    ConfigureHooks hooks;
    hooks.display = host.identityDisplay();
    // Each read of the pages is the window's and shown; the composed image
    // becomes the window's before it is written.
    hooks.pagesRead = [&host](const PageImage& pages) { TakeAndShowPages(host, pages); };
    hooks.pagesComposed = [&host](const PageImage& pages) {
        OperationRunner::onWindowThread([&] { host.setPageImage(pages); });
    };
    // The file is read as the operation's first step, before the link is
    // opened: a file that cannot be opened or read ends the operation there
    // and is reported in its frame with the path and the system's reason.
    bool fileRead = false;
    const std::optional<LinkResult> r =
        host.RunOperation(427, [path, hooks, &fileRead](TComSGD& link, OperationContext& ctx) {
            const PageImage file = ConfigFileImage(ReadConfigFile(path));
            fileRead = true;
            return ConfigureFromFile(link, ctx, file, hooks);
        });
    // The window went away meanwhile, or another operation held the link.
    if (!r)
        return;
    if (fileRead)
        SetFolder(kFolderKey, QFileInfo(path).absolutePath());
}
