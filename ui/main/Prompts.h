#pragma once
// Every message box, question, file and font dialog goes through this small
// interface: the window uses QtPrompts, tests use ScriptedPrompts.
#include <deque>
#include <vector>
#include <optional>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// "Image File|*.img|All|*.*" (description and patterns separated by '|',
// patterns by ';') as Qt's "Image File (*.img);;All (*.*)". A filter without
// '|' is taken as already in Qt's form.
QString ConvertFileFilter(const QString& filter);

class Prompts {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // YesNoDefaultNo: a question whose Yes does something that cannot be
    // taken back; Return answers No.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;
    virtual Answer message(const QString& caption, const QString& text, Icon icon, Buttons buttons = Buttons::Ok) = 0;
    // Empty when the user cancelled.
    virtual QString openFile(const QString& title, const QString& folder, const QString& filter,
                             const QString& defaultSuffix) = 0;
    virtual QString saveFile(const QString& title, const QString& folder, const QString& proposedName,
                             const QString& filter, const QString& defaultSuffix) = 0;
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;
};

class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent) : m_parent(parent) {}
    Answer message(const QString& caption, const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    QString saveFile(const QString& title, const QString& folder, const QString& proposedName,
                     const QString& filter, const QString& defaultSuffix) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;

private:
    QWidget* m_parent;
};

// Answers in order from the queues and records every prompt it was shown.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString kind;  // "message", "open", "save", "font"
        QString caption;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;  // message()
        QString folder;                 // openFile()/saveFile(); text holds the proposed name of saveFile()
        QString filter;
        QString defaultSuffix;
    };
    std::deque<Answer> answers;       // for message(); Ok when empty
    std::deque<QString> files;        // for openFile()/saveFile(); empty (cancel) when none left
    std::deque<std::optional<QFont>> fonts;
    std::vector<Asked> asked;

    Answer message(const QString& caption, const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    QString saveFile(const QString& title, const QString& folder, const QString& proposedName,
                     const QString& filter, const QString& defaultSuffix) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};
