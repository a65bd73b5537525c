#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>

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

    QList<bool> passwordPrompts;  // the locked flag of each showing
    std::deque<PasswordAnswer> passwords;

    QList<int> selections;  // mode of each selection dialog
    std::function<bool(int)> onSelect;

    QList<EditRecordsRequest> edits;
    std::function<bool(TMainDataModule&, const EditRecordsRequest&)> onEdit;

    QList<CatalogueImportRequest> imports;
    std::function<bool(const CatalogueImportRequest&)> onImport;

    int splashReleases = 0;
    QString clipboard;

    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons) override {
        messages.append({text, caption, icon, buttons});
        if (answers.empty()) return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    PasswordAnswer askCataloguePassword(bool locked) override {
        passwordPrompts.append(locked);
        if (passwords.empty()) return PasswordAnswer{PasswordAnswer::Cancel, {}};
        const PasswordAnswer a = passwords.front();
        passwords.pop_front();
        return a;
    }
    bool selectCatalogue(int mode) override {
        selections.append(mode);
        return onSelect ? onSelect(mode) : false;
    }
    bool editRecords(TMainDataModule& dm, const EditRecordsRequest& r) override {
        edits.append(r);
        return onEdit ? onEdit(dm, r) : false;
    }
    bool importCatalogue(const CatalogueImportRequest& r) override {
        imports.append(r);
        return onImport ? onImport(r) : false;
    }
    void releaseSplash() override { ++splashReleases; }
    void setClipboardText(const QString& text) override { clipboard = text; }

    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
};

}  // namespace pellmora::test
