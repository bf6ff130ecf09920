/*
 * Puts messages, file choices and font choices to the user through Qt dialogs, or answers them
 * from queues prepared beforehand. On the Qt side, open and save share one dialog routine, which
 * first turns the '|' filter notation into Qt's; an empty string or an empty optional means
 * cancelled. The scripted side records each prompt before it looks for an answer, so a prompt is
 * on record even when its queue has run dry.
 */
#include "Prompts.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

#include "KeyboardSafety.h"

QString ConvertFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over pairs of description and patterns. A last description without patterns still
    // counts: "Image|*.img|All" becomes "Image (*.img);;All (*)".
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QString patterns = i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QString();
        // Drops the empty part that a trailing '|' leaves: "A|*.a|" splits into three parts and
        // gives just "A (*.a)".
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        // "*.a;*.b" becomes "*.a *.b", the separator Qt expects.
        QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : list)
            p = p.trimmed();
        // Without a description the patterns serve as one, as written: "|*.a;*.b" gives "*.a;*.b
        // (*.a *.b)". Both values go into a single arg() call, so a "%2" inside a description is
        // not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(description.isEmpty() ? patterns : description,
                                                 list.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

QMessageBox::Icon ToQt(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information: return QMessageBox::Information;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Error: return QMessageBox::Critical;
    case Prompts::Icon::Question: return QMessageBox::Question;
    case Prompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Shared by openFile() and saveFile(). Blocks until the dialog closes and returns the chosen path,
// or an empty string when it was not accepted.
QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QString& folder,
                      const QString& proposedName, const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving must also accept a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString converted = ConvertFileFilter(filter);
    // The converted filter can be empty, for an empty filter or one such as "|"; the dialog then
    // keeps its own default filter.
    if (!converted.isEmpty())
        dialog.setNameFilters(converted.split(QStringLiteral(";;")));
    QString suffix = defaultSuffix;
    // Callers may pass the suffix with or without its dot: ".img" and "img" both end up as "img".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

Prompts::Answer QtPrompts::message(const QString& caption, const QString& text, Icon icon, Buttons buttons)
{
    // Declared before the box, so it is destroyed after the box is gone; keep this order.
    const FocusReturn back(m_parent);
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, m_parent);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Return presses the default button, so here it answers No.
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    // Texts of the language files join lines with a single CR; show them as lines.
    QString shown = text;
    // The pair "\r\n" has to go first. Replacing single CRs first would turn "a\r\nb" into
    // "a\n\nb", with an empty line between.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // A click on Cancel has no case of its own and lands here too; the return below turns it into
    // Answer::Cancel for OkCancel.
    default: break;
    }
    // Closed with Escape or the title bar: the "no" side of the question.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No : buttons == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
}

QString QtPrompts::openFile(const QString& title, const QString& folder, const QString& filter,
                            const QString& defaultSuffix)
{
    // Outlives the dialog, which is local to RunFileDialog and gone when that call returns.
    const FocusReturn back(m_parent);
    return RunFileDialog(m_parent, QFileDialog::AcceptOpen, title, folder, {}, filter, defaultSuffix);
}

QString QtPrompts::saveFile(const QString& title, const QString& folder, const QString& proposedName,
                            const QString& filter, const QString& defaultSuffix)
{
    const FocusReturn back(m_parent);
    return RunFileDialog(m_parent, QFileDialog::AcceptSave, title, folder, proposedName, filter, defaultSuffix);
}

std::optional<QFont> QtPrompts::chooseFont(const QFont& initial)
{
    const FocusReturn back(m_parent);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, m_parent);
    // getFont() returns the initial font when the user cancels, so only ok tells a cancel from
    // choosing the same font again.
    if (!ok)
        return std::nullopt;
    return font;
}

Prompts::Answer ScriptedPrompts::message(const QString& caption, const QString& text, Icon icon, Buttons buttons)
{
    Asked a;
    a.kind = QStringLiteral("message");
    a.caption = caption;
    a.text = text;
    a.icon = icon;
    a.buttons = buttons;
    asked.push_back(a);
    // The fallback is Ok whatever the buttons are. For a YesNo question that is neither Yes nor
    // No, so a script that depends on the branch taken must queue an answer.
    if (answers.empty())
        return Answer::Ok;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

namespace {
// Records a file dialog and answers it with the next file queued, or cancels
// it (empty) when none is left.
QString AnswerFileDialog(std::vector<ScriptedPrompts::Asked>& asked, std::deque<QString>& files,
                         ScriptedPrompts::Asked a)
{
    asked.push_back(std::move(a));
    // Open and save dialogs draw on the same queue, so the files must be queued in the order in
    // which the dialogs appear, whichever kind they are. An empty string in the queue acts as a
    // cancel with further files still to come.
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}
}  // namespace

QString ScriptedPrompts::openFile(const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultSuffix)
{
    // Designated initializers must follow the order in which Asked declares its members; icon and
    // buttons, left out here, keep their defaults.
    return AnswerFileDialog(asked, files,
                            {.kind = QStringLiteral("open"), .caption = title, .text = {}, .folder = folder, .filter = filter,
                             .defaultSuffix = defaultSuffix});
}

QString ScriptedPrompts::saveFile(const QString& title, const QString& folder, const QString& proposedName,
                                  const QString& filter, const QString& defaultSuffix)
{
    return AnswerFileDialog(asked, files,
                            {.kind = QStringLiteral("save"), .caption = title, .text = proposedName, .folder = folder,
                             .filter = filter, .defaultSuffix = defaultSuffix});
}

std::optional<QFont> ScriptedPrompts::chooseFont(const QFont& initial)
{
    Asked a;
    a.kind = QStringLiteral("font");
    // Only the family of the initial font is recorded, not its size or style.
    a.text = initial.family();
    asked.push_back(a);
    if (fonts.empty())
        return std::nullopt;
    // The entry is itself optional: a queued nullopt cancels this dialog and leaves later fonts
    // for the next ones.
    auto f = fonts.front();
    fonts.pop_front();
    return f;
}
