#include <exception>
#include <string>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"
#include "vcl/web/Backend.h"

namespace Backend {

std::string ExecutablePath() {
  // The program's script, as the page named it when it loaded.
  return PageText(PageProgramUrl);
}

std::string ResourceText(std::string_view name) {
  for (std::size_t i = 0; i < ResourceCount; ++i) {
    if (Resources[i].Name == name) return std::string(Resources[i].Text);
  }
  throw Exception("Resource " + std::string(name) + " not found");
}

void Initialize(TApplication&) {}

void Run(TApplication& application) {
  // The browser owns the loop: the form is shown, and control goes back to
  // the page, which delivers every event from now on. Nothing is destroyed
  // until the page goes.
  if (application.MainForm() && !application.Terminated()) application.MainForm()->Show();
  PageSetReady();
}

// Only the page's closing ends the program.
void QuitLoop() {}

void Minimize(TApplication&) {}

void Restore(TApplication&) {}

void ErrorBox(TApplication& application, const std::string& text) noexcept {
  try {
    TElement box = PageElementById("ErrorBox");
    if (!box) {
      // A modal box with the title, the error icon, the text and OK, which
      // closes it (a form of method "dialog" does, without script).
      box = PageCreateElement("dialog", "ErrorBox", nullptr);
      PageSetAttribute(box, "role", "alertdialog");
      PageSetAttribute(box, "aria-labelledby", "ErrorBoxTitle");
      PageSetAttribute(box, "aria-describedby", "ErrorBoxMessage");
      const TElement buttons = PageCreateElement("form", nullptr, "buttons");
      PageSetAttribute(buttons, "method", "dialog");
      const TElement ok = PageCreateElement("button", nullptr, nullptr);
      PageSetText(ok, "OK");
      PageAppend(buttons, ok);
      PageAppend(box, PageCreateElement("h1", "ErrorBoxTitle", "title"));
      PageAppend(box, PageCreateElement("p", "ErrorBoxMessage", "message"));
      PageAppend(box, buttons);
      PageAppend(0, box);
    }
    PageSetText(PageQuery(box, ".title"), application.Title().c_str());
    PageSetText(PageQuery(box, ".message"), text.c_str());
    PageShowModal(box);
  } catch (...) {
    // Nothing is left to show it with.
  }
}

}  // namespace Backend
