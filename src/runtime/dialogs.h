#pragma once
// Message and input boxes behind one seam. The real boxes live in the window
// layer (runtime/ui/message_boxes.h); tests install a scripted seam that
// records every box and answers from a script: no test opens a real modal box.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <vector>

namespace rt {

// Style bits of MsgBox (buttons + icon), as the toolkit numbers them.
enum MsgStyle {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
};

// Answers.
enum MsgAnswer { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual int msgBox(const QString& text, int style, const QString& title) = 0;
    // Returns the typed text; an empty text when cancelled.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& deflt) = 0;
    // The chosen file's full path; empty when cancelled. *chosenFilter, when
    // given, receives the filter pair the user left selected (1-based).
    virtual QString fileDialog(bool save, const QString& title, const QString& filter, int filterIndex,
                               const QString& initialPath, int* chosenFilter = nullptr) = 0;
    // The colour dialog: the chosen colour (red in the lowest byte), or 0
    // when cancelled.
    virtual uint32_t colorDialog(uint32_t initial) { return 0; }
    // The printer dialog: the chosen printer's name, or the path of the file
    // when the user prints to a PDF file (a path begins with '/'); empty
    // when cancelled.
    virtual QString printerDialog() { return QString(); }
};

// The title used when a box names none: the program's name.
inline const char* const kAppTitle = "Lunvara";

int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());

// A box that logic hands back for its window to show, in place of showing it.
struct Notice {
    QString text;
    int style = vbOKOnly;
    QString title;
};
inline int MsgBox(const Notice& n) { return MsgBox(n.text, n.style, n.title); }
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& deflt = QString());

// The common open and save dialogs. filter is in the toolkit's form,
// description and pattern pairs separated by '|' ("TXT檔 (*.txt)|*.txt|所有檔案 (*.*)|*.*");
// filterIndex picks the pair shown first (1-based); initialPath names the
// folder, or the folder and the proposed file name. The full path of the
// chosen file, or empty when the user cancels (and without a window layer).
// A save dialog asks before replacing an existing file.
QString GetOpenFileName(const QString& title, const QString& filter, int filterIndex = 1,
                        const QString& initialPath = QString());
QString GetSaveFileName(const QString& title, const QString& filter, int filterIndex = 1,
                        const QString& initialPath = QString(), int* chosenFilter = nullptr);

// The common colour dialog with its custom-colour part shown: the chosen
// colour, or 0 when cancelled (black counts as cancelled).
uint32_t ChooseColor(uint32_t initial);
// The common printer dialog: as DialogSeam::printerDialog.
QString ChoosePrinter();

// Installs a seam (nullptr restores the default); returns the previous one.
DialogSeam* setDialogSeam(DialogSeam* seam);
// The boxes used when no seam is installed: the window layer sets the real
// message boxes at start-up. Without one, a box is logged and declined
// (OK, Cancel, No or Abort) and an input box answers empty.
void setDefaultDialogSeam(DialogSeam* seam);

// Records every box and answers from a queue; an empty queue answers the
// first button (OK / Yes), an input box with its default and a file dialog
// with a cancel.
class ScriptedDialogs : public DialogSeam {
public:
    struct Box {
        bool input = false;
        QString text, title, deflt;
        int style = 0;
        enum FileKind { NoFile, OpenFile, SaveFile, ColorPick, PrinterPick } file = NoFile;
        QString filter, initialPath; // file dialogs (their title is in text)
        int filterIndex = 0;
        int icon() const { return style & 0x70; }
        int buttons() const { return style & 0x0F; }
    };
    std::vector<Box> boxes;
    std::deque<int> answers;      // for message boxes
    std::deque<QString> inputs;   // for input boxes
    std::deque<QString> files;    // for file dialogs (an empty text cancels)
    // The chosen filter of a file dialog: the pair whose pattern matches
    // the scripted path's extension, else the one proposed.
    std::deque<uint32_t> colors;  // for colour dialogs (empty, or 0, cancels)
    std::deque<QString> printers; // for printer dialogs (empty cancels)

    ScriptedDialogs();  // installs itself
    ~ScriptedDialogs() override; // restores the previous seam

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& deflt) override;
    QString fileDialog(bool save, const QString& title, const QString& filter, int filterIndex,
                       const QString& initialPath, int* chosenFilter) override;
    uint32_t colorDialog(uint32_t initial) override;
    QString printerDialog() override;

    QStringList texts() const;
    const Box& last() const { return boxes.back(); }

private:
    DialogSeam* prev_;
};

} // namespace rt
