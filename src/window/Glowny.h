#pragma once
// The main window: the six connection fields, the access-test button, the
// merge button, the log and the maker's logo.
#include "merge/MergeView.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

class QGroupBox;
class QPushButton;

namespace harvoln {

class TLabeledEdit;

// The maker's web page, opened by the logo.
inline const QString kMakerAddress = QStringLiteral("http://harvoln.example.com/");

// A panel: a 1-pixel raised bevel, then a border inside it. A child docked
// to the bottom keeps its height and spans the inner width.
class TPanel : public QFrame {
    Q_OBJECT

public:
    TPanel(int borderWidth, QWidget* parent);
    void DockBottom(QWidget* child);
    QRect InnerRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceDocked();

    int borderWidth_;
    QWidget* docked_ = nullptr;
    int dockedHeight_ = 0;
};

// A picture that answers a click.
class TImage : public QLabel {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

class TForm1 : public QWidget, public MergeView {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TPanel* Panel2 = nullptr;
    TImage* Image2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TLabeledEdit* LabeledEdit1 = nullptr;
    TLabeledEdit* LabeledEdit2 = nullptr;
    TLabeledEdit* LabeledEdit3 = nullptr;
    TLabeledEdit* LabeledEdit4 = nullptr;
    TLabeledEdit* LabeledEdit5 = nullptr;
    TLabeledEdit* LabeledEdit6 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Event handlers.
    void FormShow();
    void FormClose();
    void BitBtn3Click();
    void BitBtn2Click();
    void Image2Click();

    bool NawiazPolaczenie();
    void UruchomWWW(const QString& S);
    void UruchomWWW(const QString& S, quintptr Okno);

    // True while the merge run behind the merge button is in progress.
    bool RunInProgress() const;

    // MergeView.
    ConnectionSettings Settings() const override;
    void LogClear() override;
    void LogAddLine(const QString& line) override;
    void LogAppend(const QString& text) override;
    void LogRepaint() override;
    void ProcessEvents() override;
    void SetMergeButtonEnabled(bool enabled) override;
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const FailureDetails& details) override;
    bool AllowRepeat(const QString& found) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void ApplySizeLimits();
    void InsertLogText(const QString& text);

    bool running_ = false;
    bool centred_ = false;
    QMargins limitsFrame_{-1, -1, -1, -1};
};

// The window, while it exists.
extern TForm1* Form1;

}  // namespace harvoln
