#pragma once
// Plays the user's part in the open and save dialogs: each call takes the
// next scripted answer (a path, or nullopt for a cancel) and records the
// name the dialog offered.

#include "tree/FileDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class ScriptedDialogs : public FileDialogs {
public:
    struct Script {
        std::deque<std::optional<QString>> answers;
        QStringList offered;  // "open:<name>" / "save:<name>", in call order
    };
    explicit ScriptedDialogs(Script& script) : script_(script) {}

    std::optional<QString> chooseOpenPath(const QString& offered) override { return answer("open:", offered); }
    std::optional<QString> chooseSavePath(const QString& offered) override { return answer("save:", offered); }

private:
    std::optional<QString> answer(const char* kind, const QString& offered) {
        script_.offered << QLatin1String(kind) + offered;
        if (script_.answers.empty())
            return std::nullopt;
        const bool cancel = !script_.answers.front().has_value();
        const QString path = cancel ? QString() : *script_.answers.front();
        script_.answers.pop_front();
        if (cancel)
            return std::nullopt;
        return path;
    }
    Script& script_;
};
