#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>
#include <vector>

namespace {
class TMainWindow : public TForm {
public:
    TButton* Button1;
    explicit TMainWindow(TComponent* AOwner) : TForm(AOwner) {
        Button1 = new TButton(this);
        Button1->SetParent(this);
        OnCloseQuery = [this](TObject*, bool& CanClose) {
            ++Queries;
            CanClose = Queries > 1;
        };
    }
    int Queries = 0;
};

void Later(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}
} // namespace

// A modal form in a real event loop: the click arrives as an event, and the
// form's ModalResult ends the loop.
TEST(Run, ShowModalRunsItsOwnLoopUntilAModalResult) {
    TForm dialog(nullptr);
    auto* ok = new TBitBtn(&dialog);
    ok->SetParent(&dialog);
    ok->SetKind(bkOK);
    // What a person's click does, arriving as an event.
    Later([ok] { qobject_cast<QAbstractButton*>(ok->Widget())->click(); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.Visible());
}

// The message loop runs until the main form closes (a refused close keeps it
// going), then the application frees its forms.
TEST(Run, RunEndsWhenTheMainFormClosesAndFreesTheForms) {
    TMainWindow* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    std::vector<int> steps;
    int queries = 0;
    bool destroyed = false;
    main->OnDestroy = [&](TObject*) { destroyed = true; };
    Later([&] {
        steps.push_back(1);
        main->Close();
        EXPECT_TRUE(main->Visible());
        Later([&] {
            steps.push_back(2);
            main->Close();
            queries = main->Queries;
        });
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}
