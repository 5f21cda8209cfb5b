#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "vcl/core/Classes.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"

// The form that the backend's tests drive: two edit boxes, a default button
// with an accelerator, a plain button and a timer, from TestForm.form. Its
// description declares the controls out of tab order, so that tab order and
// window order differ.
class TTestForm : public TForm {
 public:
  using TForm::TForm;

  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* bOther = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* bGo = nullptr;
  TTimer* Timer1 = nullptr;

  void bGoClick(TObject* Sender);
  void bOtherClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // What the handlers saw.
  int GoClicks = 0;
  int OtherClicks = 0;
  std::vector<TObject*> Senders;
  std::vector<std::chrono::steady_clock::time_point> Ticks;
  // When not empty, bGoClick throws an Exception with this message after
  // counting its click.
  std::string GoError;

  static const TPublishedMembers Published;
};
