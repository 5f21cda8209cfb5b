#pragma once

#include "vcl/core/Classes.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"

// The main window: two labelled die boxes, the Start button and the roll
// timer, laid out and bound by its form description (Unit1.form).
class TForm1 : public TForm {
 public:
  using TForm::TForm;

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* Die1 = nullptr;
  TEdit* Die2 = nullptr;
  TButton* bStart = nullptr;
  TTimer* DieTimer = nullptr;

  void bStartClick(TObject* Sender);
  void RollDice(TObject* Sender);

  static const TPublishedMembers Published;
};

extern TForm1* Form1;
