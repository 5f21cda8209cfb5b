/*
 * Ties the form to the dice engine: two tables publish its controls and handlers by name, and the
 * handlers pass the timer and boxes to the roll templates.
 */
#include "shell/Unit1.h"

#include "engine/Roll.h"

TForm1* Form1 = nullptr;

namespace {

const TPublishedField Fields[] = {
    PublishedField<&TForm1::Label1>("Label1"), PublishedField<&TForm1::Label2>("Label2"),
    PublishedField<&TForm1::Die1>("Die1"),     PublishedField<&TForm1::Die2>("Die2"),
    PublishedField<&TForm1::bStart>("bStart"), PublishedField<&TForm1::DieTimer>("DieTimer"),
};

const TPublishedMethod Methods[] = {
    PublishedMethod<&TForm1::bStartClick>("bStartClick"),
    PublishedMethod<&TForm1::RollDice>("RollDice"),
};

}  // namespace

const TPublishedMembers TForm1::Published{"TForm1", Fields, Methods};

void TForm1::bStartClick(TObject* /*Sender*/) { dice::StartRoll(*DieTimer); }

// Unqualified, RollDice would name this member function, hence the dice:: prefix.
void TForm1::RollDice(TObject* /*Sender*/) { dice::RollDice(*DieTimer, *Die1, *Die2); }
