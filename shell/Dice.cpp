/*
 * Creates the application's one form, then hands control to its Run.
 */
#include "shell/Unit1.h"
#include "vcl/core/Forms.h"

int main() {
  Application->Initialize();
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
