#include <exception>
#include <string>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/web/Backend.h"

using emscripten::val;

std::string TApplication::ExecutablePath() {
  // The program's script, as the page named it when it loaded.
  val url = val::module_property("programUrl");
  return url.isString() ? url.as<std::string>() : std::string();
}

std::string TApplication::ResourceText(std::string_view name) {
  for (std::size_t i = 0; i < ResourceCount; ++i) {
    if (Resources[i].Name == name) return std::string(Resources[i].Text);
  }
  throw Exception("Resource " + std::string(name) + " not found");
}

void TApplication::InitializePlatform() {}

void TApplication::Run() {
  // The browser owns the loop: the form is shown, and control goes back to
  // the page, which delivers every event from now on. Nothing is destroyed
  // until the page goes.
  if (FMainForm && !FTerminated) FMainForm->Show();
  Document()["documentElement"]["dataset"].set("ready", val("1"));
}

// The page runs its events itself, and none can be run from inside one.
void TApplication::ProcessMessages() {}

// Only the page's closing ends the program.
void TApplication::QuitLoop() {}

void TApplication::Minimize() {}

void TApplication::Restore() {}

namespace {

val Element(const char* tag, const char* className, const char* id) {
  val element = Document().call<val>("createElement", val(tag));
  if (className) element.set("className", val(className));
  if (id) element.set("id", val(id));
  return element;
}

}  // namespace

void TApplication::ErrorBox(const std::string& text) noexcept {
  try {
    val box = Document().call<val>("getElementById", val("ErrorBox"));
    if (box.isNull()) {
      // A modal box with the title, the error icon, the text and OK, which
      // closes it (a form of method "dialog" does, without script).
      box = Element("dialog", nullptr, "ErrorBox");
      box.call<void>("setAttribute", val("role"), val("alertdialog"));
      box.call<void>("setAttribute", val("aria-labelledby"), val("ErrorBoxTitle"));
      box.call<void>("setAttribute", val("aria-describedby"), val("ErrorBoxMessage"));
      val title = Element("h1", "title", "ErrorBoxTitle");
      val message = Element("p", "message", "ErrorBoxMessage");
      val buttons = Element("form", "buttons", nullptr);
      buttons.set("method", val("dialog"));
      val ok = Element("button", nullptr, nullptr);
      ok.set("textContent", val("OK"));
      buttons.call<void>("append", ok);
      box.call<void>("append", title, message, buttons);
      Document()["body"].call<void>("append", box);
    }
    box.call<val>("querySelector", val(".title")).set("textContent", FTitle);
    box.call<val>("querySelector", val(".message")).set("textContent", text);
    if (!box["open"].as<bool>()) box.call<void>("showModal");
  } catch (...) {
    // Nothing is left to show it with.
  }
}
