#pragma once
// What a panel asks and tells the user. The window shows message boxes; tests answer.
#include <QString>

namespace shell {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message with one OK button.
  virtual void ShowMessage(const QString& text) = 0;
  // A Yes/No confirmation; true only for Yes.
  virtual bool Confirm(const QString& text) = 0;
};

}  // namespace shell
