#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "app/Prompter.h"

namespace pellmora::test {

// Records every call and answers from queues (Ok / the default when a queue is empty).
class ScriptedPrompter : public Prompter {
public:
    struct Message {
        QString text;
        QString caption;
        MsgIcon icon;
        MsgButtons buttons;
    };

    QList<Message> messages;
    std::deque<Answer> answers;
    // Sees each message as it is shown, before it is answered.
    std::function<void(const Message&)> onMessage;

    QList<bool> passwordPrompts;       // the locked flag of each showing
    QList<bool> wrongPasswordPrompts;  // the wrong-password flag of each showing
    std::deque<PasswordAnswer> passwords;

    QStringList htmlFiles;
    QStringList htmlTexts;

    QStringList fileAnswers;  // answers of the path prompt, in order

    QList<FileDialogRequest> fileDialogs;
    std::deque<QStringList> fileDialogAnswers;  // cancel (empty) when the queue is empty
    std::deque<QString> filterAnswers;          // the filter chosen in a save dialog

    struct Query {
        QString caption;
        QString prompt;
        QString initial;
    };
    QList<Query> queries;
    std::deque<std::optional<QString>> queryAnswers;  // nullopt or an empty queue: cancel

    int splashReleases = 0;
    QString clipboard;

    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override {
        messages.append({text, caption, icon, buttons});
        if (onMessage) onMessage(messages.last());
        if (answers.empty()) return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Each question with named choices; answered by index from choiceAnswers, the
    // last choice when the queue is empty.
    struct Choice {
        QString text;
        QString caption;
        QStringList choices;
    };
    QList<Choice> choices;
    std::deque<int> choiceAnswers;
    int choose(const QString& text, const QString& caption, MsgIcon,
               const QStringList& offered) override {
        choices.append({text, caption, offered});
        if (choiceAnswers.empty()) return static_cast<int>(offered.size()) - 1;
        const int a = choiceAnswers.front();
        choiceAnswers.pop_front();
        return a;
    }
    PasswordAnswer askCataloguePassword(bool locked, bool wrongPassword) override {
        passwordPrompts.append(locked);
        wrongPasswordPrompts.append(wrongPassword);
        if (passwords.empty()) return PasswordAnswer{PasswordAnswer::Cancel, {}};
        const PasswordAnswer a = passwords.front();
        passwords.pop_front();
        return a;
    }
    void releaseSplash() override { ++splashReleases; }
    void setClipboardText(const QString& text) override { clipboard = text; }
    void showHtmlFile(const QString& file, const QString&) override {
        htmlFiles << file;
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        htmlTexts << QString::fromUtf8(f.readAll());
    }
    struct Text {
        QString caption;
        QString heading;
        QString text;
    };
    QList<Text> texts;
    void showText(const QString& caption, const QString& heading, const QString& text) override {
        texts.append({caption, heading, text});
    }
    QString nextFile() { return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst(); }
    QString selectFile(const QString&, const QString&, const QString&) override {
        return nextFile();
    }
    QString selectFolder(const QString&, const QString&) override { return nextFile(); }
    QStringList askFiles(const FileDialogRequest& r) override {
        fileDialogs.append(r);
        if (r.selectedFilter && !filterAnswers.empty()) {
            *r.selectedFilter = filterAnswers.front();
            filterAnswers.pop_front();
        }
        if (fileDialogAnswers.empty()) return {};
        const QStringList a = fileDialogAnswers.front();
        fileDialogAnswers.pop_front();
        return a;
    }
    bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool) override {
        queries.append({caption, prompt, value});
        if (queryAnswers.empty()) return false;
        const std::optional<QString> a = queryAnswers.front();
        queryAnswers.pop_front();
        if (!a) return false;
        value = *a;
        return true;
    }
    // The folder prompt with a mask: (caption, prompt, initial folder) of each showing;
    // the answer is the next of fileAnswers with folderMask and folderSubfolders.
    QList<QStringList> folderPrompts;
    QString folderMask = "*.*";
    bool folderSubfolders = false;
    bool selectFolderWithMask(const QString& caption, const QString& prompt, const QString& initial,
                              QString& folder, QString& mask, bool& subfolders) override {
        folderPrompts.append({caption, prompt, initial});
        folder = nextFile();
        mask = folderMask;
        subfolders = folderSubfolders;
        return !folder.isEmpty();
    }

    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
};

}  // namespace pellmora::test
