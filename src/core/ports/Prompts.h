// How the core asks the user: questions, messages, the error box and the name prompt.
//
// The desktop answers with modal dialogs, the command line with flags, tests with queued answers.
// Called from the user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postrix {

enum class Answer { Yes, No, Cancel };
enum class Buttons { YesNo, YesNoCancel };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A question; beeps first.
    virtual Answer ask(std::string_view text, Buttons buttons) = 0;
    // A Yes/No question whose default button is No, for a step that cannot be taken back (a delete): Enter
    // alone does not do it. Beeps first. Without a window to show it in, it is an ordinary Yes/No question.
    virtual Answer askDefaultNo(std::string_view text) { return ask(text, Buttons::YesNo); }
    // A plain message with an OK button.
    virtual void message(std::string_view text) = 0;
    // The standard beep, for refusals that say nothing more.
    virtual void beep() = 0;
    // The "ERROR" box: title, word-wrapped message, and the instruction beside its Ok button
    // ("Please click OK to continue..." when empty). Beeps first.
    virtual void showErrorForm(std::string_view title, std::string_view message,
                               std::string_view instruction = {}) = 0;
    // The one-line name prompt: the typed text after Ok, nothing after Cancel.
    virtual std::optional<std::string> promptForName(std::string_view caption) = 0;
    // Closes the question ask() shows at this moment, as though its No (or Cancel, where it has one) was
    // chosen: the question has lost its point, as Cancel's does when the run ends first. Prompts that
    // answer at once never have a question open.
    virtual void withdrawQuestion() {}
};

} // namespace postrix
