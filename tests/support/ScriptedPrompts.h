// A Prompts that records every question and message and answers from a queue, for tests.
#pragma once

#include "core/ports/Prompts.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace postrix::test {

class ScriptedPrompts : public Prompts {
public:
    std::deque<Answer> answers;                   // for ask(), in order
    std::deque<std::optional<std::string>> names; // for promptForName(), in order
    std::vector<std::string> log;                 // "ask:", "message:", "error:", "name:", "beep"
    std::vector<std::string> asked_default_no;    // "ask:" lines of questions whose default button is No

    Answer ask(std::string_view text, Buttons) override {
        log.push_back("ask:" + std::string(text));
        if (answers.empty()) {
            throw std::logic_error("unexpected question: " + std::string(text));
        }
        Answer const a = answers.front();
        answers.pop_front();
        return a;
    }
    Answer askDefaultNo(std::string_view text) override {
        asked_default_no.push_back("ask:" + std::string(text));
        return ask(text, Buttons::YesNo);
    }
    void message(std::string_view text) override { log.push_back("message:" + std::string(text)); }
    void beep() override { log.push_back("beep"); }
    void showErrorForm(std::string_view title, std::string_view message,
                       std::string_view instruction) override {
        log.push_back("error:" + std::string(title) + "|" + std::string(message) + "|" +
                      std::string(instruction));
    }
    std::optional<std::string> promptForName(std::string_view caption) override {
        log.push_back("name:" + std::string(caption));
        if (names.empty()) {
            throw std::logic_error("unexpected name prompt: " + std::string(caption));
        }
        auto n = names.front();
        names.pop_front();
        return n;
    }
};

} // namespace postrix::test
