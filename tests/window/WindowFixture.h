#pragma once
// The real window and data module for every test, with the dialogs and the
// web-address opener recorded instead of shown.
#include "support/TestSupport.h"
#include "window/Data.h"
#include "window/Dialogs.h"
#include "window/Glowny.h"
#include "window/WebOpener.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const QString& text, std::ostream* os);

namespace harvoln::windowtest {

// Every dialog as one text: "<kind>/<button> [<caption>] <text>", with
// " (on top)" for a dialog kept above other windows and " (without waiting)"
// for one that returns at once.
QString Describe(const DialogRequest& request);

class RecordingDialogs : public Dialogs {
public:
    void Show(const DialogRequest& request) override { shown.push_back(request); }
    // Recorded as shown; answered as set.
    bool Ask(const DialogRequest& request) override
    {
        shown.push_back(request);
        return answerYes;
    }
    QStringList Described() const;
    std::vector<DialogRequest> shown;
    bool answerYes = false;
};

class RecordingWebOpener : public WebOpener {
public:
    void Open(const QString& address, quintptr ownerWindow) override;
    QStringList opened;
    bool fail = false;  // throws instead of opening
};

// The window with its data module, dialogs and opener recorded.
class WindowRig {
public:
    WindowRig();
    ~WindowRig();

    // The log's lines (the empty remainder after the last line break
    // dropped).
    QStringList LogLines() const;

    RecordingDialogs dialogs;
    RecordingWebOpener opener;
    std::unique_ptr<TData1> data;
    std::unique_ptr<TForm1> form;

private:
    Dialogs* formerDialogs_;
    WebOpener* formerOpener_;
};

// What every window test reaches through its rig.
class RigAccess {
protected:
    TForm1& form() { return *rig_->form; }
    RecordingDialogs& dialogs() { return rig_->dialogs; }
    RecordingWebOpener& opener() { return rig_->opener; }
    QStringList LogLines() const { return rig_->LogLines(); }

    std::unique_ptr<WindowRig> rig_;
};

// The window without a server.
class WindowTest : public ::testing::Test, protected RigAccess {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The window against the private server: a source and a target billing
// database of their own, the six fields filled in for them.
class ServerWindowTest : public test::DatabaseTest, protected RigAccess {
protected:
    void SetUp() override;
    void TearDown() override;

    Connection& Database1() { return rig_->data->Database1; }

    // The six fields as the operator types them.
    void FillFields(const std::string& source, const std::string& target);

    std::string source_;
    std::string target_;
};

}  // namespace harvoln::windowtest
