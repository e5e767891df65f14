#pragma once
// Editing one answer of PromptInput: keys from either side go through the same rules
// (backspace, carriage return, printable characters with echo, length limit and word wrap).
#include <string>

#include "call/door.h"
#include "lintel/wrapped_lines.h"

namespace mm {

struct EchoSettings {
  int foreground = 0, background = 0;
  int echo = 0;  // 1 shows characters, kEchoMask shows "*", anything else nothing
};

class InputEditor {
 public:
  enum class Outcome { kGoOn, kInputEnds };

  // answerColumn: where the answer's first line begins on the caller's screen.
  InputEditor(Door& door, int maxLength, int autoReturn, EchoSettings echo, int answerColumn)
      : door_(door),
        maxLength_(maxLength),
        autoReturn_(autoReturn),
        echo_(echo),
        answerColumn_(answerColumn) {}

  Outcome Take(const std::string& key);
  // The line end (unless suppressed) and the wrapped lines joined in front of the answer.
  void Finish();

 private:
  void Backspace();
  void UnwrapPreviousLine();
  Outcome AddPrintable(char c);
  void WrapAtLineEnd();
  bool EchoShown() const;
  std::string Shown(const std::string& text) const;
  std::size_t AnswerLength() const;

  Door& door_;
  int maxLength_;
  int autoReturn_;
  EchoSettings echo_;
  int answerColumn_;
  WrappedLines wrapped_;
};

}  // namespace mm
