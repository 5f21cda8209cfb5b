/*
 * Checks ownership among components: the order of the owner's list, lookup by name, the order of
 * destruction and early deletion, and then the binding of events to methods. The test components
 * report their destruction to a shared log and are counted while alive, so a test can compare both
 * with what it expects. The fixture clears the log first and requires a count of zero before and
 * after each test, which turns a leak or a missed destructor into a failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/vcl/TestComponents.h"
#include "vcl/core/Classes.h"

namespace {

using test_vcl::LiveComponents;
using test_vcl::Log;
using test_vcl::TTestComponent;

class Component : public testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    // Stops a test at once if an earlier one left a component behind, since its own counts would
    // then be wrong.
    ASSERT_EQ(LiveComponents(), 0);
  }
  // Runs after the test body has returned, when its local owners have already destroyed their
  // components.
  void TearDown() override { EXPECT_EQ(LiveComponents(), 0); }
};

// The owner destroys the result, so callers keep the pointer only to look at it.
TTestComponent* Make(TComponent* owner, std::string name) {
  auto* component = new TTestComponent(owner);
  component->SetName(std::move(name));
  return component;
}

TEST_F(Component, OwnerListsWhatItOwnsInCreationOrder) {
  TComponent owner(nullptr);
  TTestComponent* a = Make(&owner, "A");
  TTestComponent* b = Make(&owner, "B");
  EXPECT_EQ(a->Owner(), &owner);
  ASSERT_EQ(owner.Components().size(), 2u);
  EXPECT_EQ(owner.Components()[0], a);
  EXPECT_EQ(owner.Components()[1], b);
  EXPECT_EQ(owner.FindComponent("B"), b);
  EXPECT_EQ(owner.FindComponent("b"), nullptr);
  EXPECT_EQ(owner.FindComponent("C"), nullptr);
}

TEST_F(Component, OwnerDestroysWhatItOwnsLastCreatedFirst) {
  {
    TComponent owner(nullptr);
    Make(&owner, "A");
    Make(&owner, "B");
    Make(&owner, "C");
    EXPECT_EQ(LiveComponents(), 3);
  }
  EXPECT_EQ(LiveComponents(), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Destroy C", "Destroy B", "Destroy A"}));
}

TEST_F(Component, OwnershipIsATree) {
  auto root = std::make_unique<TComponent>(nullptr);
  TTestComponent* a = Make(root.get(), "A");
  Make(a, "A1");
  Make(a, "A2");
  Make(root.get(), "B");
  root.reset();
  // A is logged before its children because its own destructor body runs first; the base class
  // destructor then destroys what A owns, again last created first.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"Destroy B", "Destroy A", "Destroy A2", "Destroy A1"}));
}

TEST_F(Component, ComponentDeletedEarlyLeavesItsOwner) {
  TComponent owner(nullptr);
  TTestComponent* a = Make(&owner, "A");
  TTestComponent* b = Make(&owner, "B");
  TTestComponent* c = Make(&owner, "C");
  // The deleted component takes itself off the owner's list; otherwise DestroyComponents below
  // would delete it a second time.
  delete b;
  ASSERT_EQ(owner.Components().size(), 2u);
  EXPECT_EQ(owner.Components()[0], a);
  EXPECT_EQ(owner.Components()[1], c);
  EXPECT_EQ(owner.FindComponent("B"), nullptr);
  Log().clear();
  owner.DestroyComponents();
  EXPECT_TRUE(owner.Components().empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"Destroy C", "Destroy A"}));
}

TEST_F(Component, DestroyComponentsEmptiesTheOwnerWhichLivesOn) {
  TComponent owner(nullptr);
  Make(&owner, "A");
  Make(&owner, "B");
  owner.DestroyComponents();
  EXPECT_TRUE(owner.Components().empty());
  EXPECT_EQ(LiveComponents(), 0);
  Make(&owner, "C");
  EXPECT_EQ(owner.Components().size(), 1u);
}

TEST_F(Component, ComponentWithoutOwnerIsItsOwn) {
  auto alone = std::make_unique<TTestComponent>(nullptr);
  EXPECT_EQ(alone->Owner(), nullptr);
  alone.reset();
  EXPECT_EQ(LiveComponents(), 0);
}

// An owned component whose destructor deletes a sibling, as a control may
// free a helper: the owner must not touch the sibling again.
class TDeletesSibling : public TTestComponent {
 public:
  // The sibling must still be alive when this object is destroyed. One created earlier is, because
  // the owner destroys the newest first.
  TDeletesSibling(TComponent* AOwner, TComponent* sibling)
      : TTestComponent(AOwner), FSibling(sibling) {}
  ~TDeletesSibling() override { delete FSibling; }

 private:
  TComponent* FSibling;
};

TEST_F(Component, DestructorThatDeletesAnEarlierSiblingIsSafe) {
  {
    TComponent owner(nullptr);
    TTestComponent* a = Make(&owner, "A");
    Make(&owner, "B");
    auto* c = new TDeletesSibling(&owner, a);
    c->SetName("C");
  }
  EXPECT_EQ(LiveComponents(), 0);
  // C's own destructor runs first and deletes A; then the owner goes on with B.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Destroy A", "Destroy C", "Destroy B"}));
}

TEST_F(Component, NotifyEventCallsTheBoundMethodWithTheSender) {
  struct TTarget : TComponent {
    using TComponent::TComponent;
    void Handler(TObject* Sender) {
      ++Calls;
      Last = Sender;
    }
    int Calls = 0;
    TObject* Last = nullptr;
  };
  TTarget target(nullptr);
  TNotifyEvent empty;
  EXPECT_FALSE(empty);
  empty(&target);  // an empty event does nothing
  // The method is a template argument and the object an ordinary one, so the event is tied to this
  // target, which must outlive it.
  TNotifyEvent event = TNotifyEvent::Of<&TTarget::Handler>(&target);
  ASSERT_TRUE(event);
  EXPECT_EQ(event.Object(), &target);
  TComponent sender(nullptr);
  event(&sender);
  EXPECT_EQ(target.Calls, 1);
  EXPECT_EQ(target.Last, &sender);
}

}  // namespace
