// libFuzzer target: any bytes, read as a form description into a test form.
// A description either reads or raises EReadError (or another Exception
// that a component raises); anything else, a crash, a leak, a hang or a
// sanitizer report, is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/unit/vcl/TestComponents.h"
#include "vcl/core/FormReader.h"

namespace {

constexpr std::string_view Source = "FUZZ";

// The error's own promises: a 1-based position and the message's form.
void CheckError(const EReadError& error) {
  if (error.Line() < 1 || error.Column() < 1) std::abort();
  std::string_view message = error.Message();
  if (message.substr(0, Source.size() + 1) != "FUZZ:") std::abort();
  std::string tail = " '" + error.Text() + "'";
  if (message.size() < tail.size() || message.substr(message.size() - tail.size()) != tail) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  test_vcl::RegisterTestClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view description(reinterpret_cast<const char*>(data), size);
  test_vcl::Log().clear();
  {
    test_vcl::TTestForm form;
    try {
      ReadForm(description, Source, form, test_vcl::TTestForm::Members());
      // A read form works: its bound events call the form.
      if (form.Button1) form.Button1->Click();
      if (form.Button2) form.Button2->Click();
      if (form.Timer1) form.Timer1->OnTimer(form.Timer1);
      form.OnCreate(&form);
      if (form.LoadedCount != 1) std::abort();
    } catch (const EReadError& error) {
      CheckError(error);
      if (form.LoadedCount != 0) std::abort();
    } catch (const Exception&) {
    }
    // Whatever happened, every component created is owned by the form.
    if (static_cast<int>(form.Components().size()) != test_vcl::LiveComponents()) std::abort();
  }
  if (test_vcl::LiveComponents() != 0) std::abort();
  return 0;
}
