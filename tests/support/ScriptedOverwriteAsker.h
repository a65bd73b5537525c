#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>

#include "fileops/CopyFileThread.h"

namespace pellmora::test {

// Records every overwrite question and answers from a queue ("Cancel" when it is empty).
class ScriptedOverwriteAsker : public TOverwriteAsker {
public:
    struct Question {
        QString existing;
        QString newFile;
        int icon;
        bool link;
        bool canContinue;
    };
    QList<Question> questions;
    std::deque<int> answers;
    // Runs while the question is open (the worker waits meanwhile).
    std::function<void()> whileAsked;

    int AskOverwrite(const QString& existing, const QString& newFile, int icon, bool link,
                     bool canContinue) override {
        questions.append({existing, newFile, icon, link, canContinue});
        if (whileAsked) whileAsked();
        if (answers.empty()) return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace pellmora::test
