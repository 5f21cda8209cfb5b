/*
 * Ties the form's controls and handlers to the names that a form description uses, and records
 * what the handlers receive. Clicks and ticks share one Senders list, in order of arrival.
 */
#include "tests/windows/vcl/TestForm.h"

#include "vcl/core/SysUtils.h"

namespace {

const TPublishedField Fields[] = {
    PublishedField<&TTestForm::Label1>("Label1"), PublishedField<&TTestForm::Edit1>("Edit1"),
    PublishedField<&TTestForm::bOther>("bOther"), PublishedField<&TTestForm::Edit2>("Edit2"),
    PublishedField<&TTestForm::bGo>("bGo"),       PublishedField<&TTestForm::Timer1>("Timer1"),
};

const TPublishedMethod Methods[] = {
    PublishedMethod<&TTestForm::bGoClick>("bGoClick"),
    PublishedMethod<&TTestForm::bOtherClick>("bOtherClick"),
    PublishedMethod<&TTestForm::Timer1Timer>("Timer1Timer"),
};

}  // namespace

const TPublishedMembers TTestForm::Published{"TTestForm", Fields, Methods};

void TTestForm::bGoClick(TObject* Sender) {
  ++GoClicks;
  Senders.push_back(Sender);
  // Thrown last, so the click and its sender are on record when the exception leaves.
  if (!GoError.empty()) throw Exception(GoError);
}

void TTestForm::bOtherClick(TObject* Sender) {
  ++OtherClicks;
  Senders.push_back(Sender);
}

void TTestForm::Timer1Timer(TObject* Sender) {
  Ticks.push_back(std::chrono::steady_clock::now());
  Senders.push_back(Sender);
}
