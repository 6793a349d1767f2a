// Records of the objects a page holds: key stroke, timer, label, password lock,
// clock, numeric display, value bar and system status item, each in the monochrome,
// 4096-colour and 65536-colour forms.
#include "PanelObjectRecords.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "BatchCode.h"
#include "CaptionLine.h"
#include "Classes.h"
#include "DeviceImage.h"
#include "KeyCodeRecords.h"
#include "PanelObjects.h"
#include "PixelFormats.h"
#include "ProjectGlobals.h"
#include "RecordFrame.h"

#include <algorithm>

namespace {

// With its length byte a full password takes nine bytes, so WriteLockRecord adds a pad byte and
// the sub-record body becomes ten.
constexpr int MaxPasswordLength = 8;

enum class Form { Monochrome, Colour4096, Colour65536 };

// The form follows the global ProjectType at the moment of the call: 4 gives monochrome, 6 gives
// 65536 colours, and any other value falls into the 4096-colour form.
Form CurrentForm() {
    if (ProjectType == 4)
        return Form::Monochrome;
    return ProjectType == 6 ? Form::Colour65536 : Form::Colour4096;
}

// One sub-record whose body the function writes.
template <class Body> void AddSubRecord(SubRecordBlock& block, uint8_t kind, Body body) {
    // The body gets the stream that BeginSubRecord hands out and should write there and nowhere
    // else. Calls on one block follow each other in the order in which the sub-records are to
    // stand.
    body(block.BeginSubRecord(kind));
    block.EndSubRecord();
}

void AddEmptySubRecord(SubRecordBlock& block, uint8_t kind) {
    block.BeginSubRecord(kind);
    block.EndSubRecord();
}

// Rendered as the object stands and written as a grey bitmap.
void AddGreyBitmap(SubRecordBlock& block, uint8_t kind, AllProjectObjectBaseClassV0100* object) {
    // WriteGreyBitmap does not draw, it reads the work bitmap, so the drawing has to come first.
    // The picture shows whichever PressedState the caller has set by then.
    object->DrawObjectCanvas();
    AddSubRecord(block, kind, [&](TStream* s) { WriteGreyBitmap(object, s); });
}

// The state is set before the measuring so that the caption is measured for the new state. Nothing
// is restored here; callers hold a RestoreOnExit for PressedState.
void SetPressed(AllProjectObjectBaseClassV0100* object, uint8_t pressed) {
    object->PressedState = pressed;
    object->MeasureCaption();
}

// The empty icon sub-records of the 4096-colour form, each measured in its state.
void AddIconHeads4096(SubRecordBlock& block, AllProjectObjectBaseClassV0100* object) {
    auto measured = [&](uint8_t pressed, uint8_t kind) {
        {
            // This inner scope ends before the body is written: the body runs with the caller's
            // PressedState back in place, but after a measurement made in the requested state.
            // Restoring the flag does not measure again.
            RestoreOnExit<uint8_t> state(object->PressedState);
            SetPressed(object, pressed);
        }
        // The sub-record kind picks the body, not the pressed flag, so measured(1, srReleased)
        // measures the pressed state and still writes the released body.
        AddSubRecord(block, kind, [&](TStream* s) {
            if (kind == srReleased)
                WriteIconBody4096(object, s);
            else
                WritePressedIconBody4096(object, s);
        });
    };
    // A transparent object that has a pressed icon alone gets one srReleased sub-record, measured
    // as pressed, and no srPressed. With an opaque background the same object gets one srPressed
    // instead. Two icons give both sub-records, and no icon gives none.
    if (object->BackColor == TransparentKeyColor && object->IconPicture == nullptr &&
        object->PressedIconPicture != nullptr) {
        measured(1, srReleased);
        return;
    }
    if (object->IconPicture != nullptr)
        measured(0, srReleased);
    if (object->PressedIconPicture != nullptr)
        measured(1, srPressed);
}

// Released and pressed appearance of a key-like object; `caption` adds the caption
// sub-records of the key stroke and the timer. The pressed state is back on return.
void AddPressableAppearance(SubRecordBlock& block, AllProjectObjectBaseClassV0100* object,
                            bool caption) {
    // The guard spans the whole switch because the branches leave the object pressed at their end.
    // It brings back the flag alone; the caption measurement stays as the last branch made it.
    RestoreOnExit<uint8_t> state(object->PressedState);
    switch (CurrentForm()) {
    case Form::Monochrome:
        // Set without measuring again, since both callers run MeasureCaption on entry. The pressed
        // picture does need its own measurement and goes through SetPressed.
        object->PressedState = 0;
        AddGreyBitmap(block, srReleased, object);
        SetPressed(object, 1);
        AddGreyBitmap(block, srPressed, object);
        if (caption)
            AddSubRecord(block, srAppearance,
                         [&](TStream* s) { WriteShortCaptionLine(object, s); });
        break;
    case Form::Colour65536:
        SetPressed(object, 0);
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        // PressedState stays 1 for the rest of this branch. The frame runs and the text mask are
        // still drawn released, because RenderWithIndexColours forces 0 while it draws, but
        // WriteCaptionLine sees the pressed object.
        SetPressed(object, 1);
        AddSubRecord(block, srPressed, [&](TStream* s) { WriteIconReference(object, s, true); });
        // Shape 0 gets no srFrameRuns, so the number of sub-records in a record varies with the
        // object.
        if (object->Shape != 0)
            AddSubRecord(block, srFrameRuns, [&](TStream* s) { WriteFrameRuns(object, s); });
        AddSubRecord(block, srTextMask, [&](TStream* s) { WriteTextMask(object, s); });
        if (caption)
            AddSubRecord(block, srCaptionLine, [&](TStream* s) { WriteCaptionLine(object, s); });
        break;
    case Form::Colour4096:
        // One indexed picture serves both states here: its header carries a normal and a pressed
        // palette, so no second picture is drawn. Icons follow in sub-records of their own.
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        AddIconHeads4096(block, object);
        break;
    }
}

// Shared by the key stroke and the timer. The head is filled from the object's fields, the block
// collects the appearance and then the code list, and AppendPanelObjectRecord joins the two and
// gives the length that is returned.
uint32_t WriteKeyLikeRecord(AllProjectObjectBaseClassV0100* object, TStream* stream, bool timer) {
    object->MeasureCaption();
    // The timer flag wins over Latching: a latching timer is still an okTimer record, though its
    // group is written below like that of a latching key.
    const uint8_t kind = timer ? okTimer : object->Latching ? okLatchingKeystroke : okKeystroke;
    RecordHead head = MakeRecordHead(object, kind);
    if (object->HasKeyId)
        AddIdNibbles(head, object->KeyId);
    // The group goes out for latching objects and is 0 otherwise. Labels and clocks use the
    // opposite test, so the two conditions must not be merged.
    head.Group = object->Latching ? object->GroupOrKind : 0;
    if (!timer) {
        // The casts keep the low byte of each value. A timer leaves these two tail bytes as
        // MakeRecordHead set them.
        head.Tail[0] = static_cast<uint8_t>(object->Semaphore);
        head.Tail[1] = static_cast<uint8_t>(object->KeyValue);
    }
    SubRecordBlock block;
    AddPressableAppearance(block, object, true);
    AddCodeListSubRecord(block, object);
    return AppendPanelObjectRecord(stream, head, block, object);
}

// The glyph set of a clock (with its time format) or of a numeric display.
void AddGlyphSet(SubRecordBlock& block, AllProjectObjectBaseClassV0100* object, bool numeric) {
    // GroupOrKind is handed on as the time format for a clock only. A numeric display passes 0, so
    // a value left in that field does not reach its glyph set.
    AddSubRecord(block, srGlyphSet, [&](TStream* s) {
        WriteDigitGlyphSet(object, s, numeric ? 0 : object->GroupOrKind, numeric);
    });
}

// Head of the records that carry the feedback id: nibbles in the bounds, its low
// byte at 16 and 24.
RecordHead FeedbackHead(const AllProjectObjectBaseClassV0100* object, uint8_t kind) {
    RecordHead head = MakeRecordHead(object, kind);
    AddIdNibbles(head, object->ObjectId);
    // The low byte alone fits here and in Tail[0]: an id of 300 leaves 44 in both, so ids that
    // differ by 256 can be told apart only by the nibbles.
    head.Style = static_cast<uint8_t>(object->ObjectId);
    head.Group = 0;
    head.Tail[0] = static_cast<uint8_t>(object->ObjectId);
    return head;
}

} // namespace

uint32_t WriteKeystrokeRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    return WriteKeyLikeRecord(object, stream, false);
}

uint32_t WriteTimerRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    return WriteKeyLikeRecord(object, stream, true);
}

// A label has one appearance, so PressedState is not touched here and no pressed sub-record is
// written.
uint32_t WriteLabelRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    RecordHead head = MakeRecordHead(object, okLabel);
    head.Style = static_cast<uint8_t>(object->Shape);
    // Here Latching suppresses the group, the reverse of the key, timer and lock records.
    head.Group = object->Latching ? 0 : object->GroupOrKind;
    head.Repeat = object->DisplayLayer;
    SubRecordBlock block;
    switch (CurrentForm()) {
    case Form::Monochrome:
        AddGreyBitmap(block, srReleased, object);
        break;
    case Form::Colour65536:
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        if (object->Shape != 0)
            AddSubRecord(block, srFrameRuns, [&](TStream* s) { WriteFrameRuns(object, s); });
        AddSubRecord(block, srTextMask, [&](TStream* s) { WriteTextMask(object, s); });
        break;
    case Form::Colour4096:
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        // In this form the icon is announced by a sub-record without a body. The caption is
        // measured again first, because WriteIndexedAppearance has drawn the object in the
        // released state with substitute colours since the measurement at the top.
        if (object->IconPicture != nullptr) {
            object->MeasureCaption();
            AddEmptySubRecord(block, srReleased);
        }
        break;
    }
    return AppendPanelObjectRecord(stream, head, block, object);
}

// Built like a key record but without caption sub-records or a code list; the password takes their
// place. It is read from the object's UpCode entry, and a lock without that entry is written
// without a password.
uint32_t WriteLockRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    RecordHead head = MakeRecordHead(object, okLock);
    head.Group = object->Latching ? object->GroupOrKind : 0;
    SubRecordBlock block;
    AddPressableAppearance(block, object, false);
    const ZR_BatchCodeSingleV0100* password = object->UpCode;
    // The length field, cut to the text the entry holds and to eight bytes.
    const int length =
        password == nullptr
            ? 0
            : std::min({static_cast<int>(password->Length & 0xFF), MaxPasswordLength,
                        password->Text.Length()});
    // An empty password leaves out the whole sub-record; a length byte of 0 is never written.
    if (length > 0)
        AddSubRecord(block, srPassword, [&](TStream* s) {
            WriteDeviceByte(s, static_cast<uint8_t>(length));
            s->WriteBuffer(password->Text.c_str(), length);
            // The length byte and the text together must come to an even count. Four characters
            // make five bytes and need the pad, five characters make six and do not.
            if (length % 2 == 0)
                WriteDeviceByte(s, 0xFF);
        });
    return AppendPanelObjectRecord(stream, head, block, object);
}

uint32_t WriteClockRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    // The text is emptied so that the pictures below show the clock without its caption; the
    // digits travel in the glyph set. The guard has to be made before the assignment, or it would
    // save the empty string and the object would lose its caption.
    RestoreOnExit<AnsiString> caption(object->Content);
    object->Content = "";
    RecordHead head = MakeRecordHead(object, okClock);
    head.Style = static_cast<uint8_t>(object->Shape);
    // As for a label, the group is sent when Latching is off. The same GroupOrKind also reaches
    // the glyph set as the time format, there without regard to Latching.
    head.Group = object->Latching ? 0 : object->GroupOrKind;
    SubRecordBlock block;
    switch (CurrentForm()) {
    case Form::Monochrome:
        AddGreyBitmap(block, srReleased, object);
        AddGlyphSet(block, object, false);
        break;
    case Form::Colour65536:
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        AddGlyphSet(block, object, false);
        if (object->Shape != 0)
            AddSubRecord(block, srFrameRuns, [&](TStream* s) { WriteFrameRuns(object, s); });
        break;
    case Form::Colour4096:
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        AddGlyphSet(block, object, false);
        if (object->IconPicture != nullptr) {
            object->MeasureCaption();
            AddEmptySubRecord(block, srReleased);
        }
        break;
    }
    return AppendPanelObjectRecord(stream, head, block, object);
}

// Follows the clock's path, with the feedback id in the head and the numeric glyph set, which
// takes no time format. The caption is emptied for the drawing and comes back on return.
uint32_t WriteNumericDisplayRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    RestoreOnExit<AnsiString> caption(object->Content);
    object->Content = "";
    const RecordHead head = FeedbackHead(object, okNumericDisplay);
    SubRecordBlock block;
    switch (CurrentForm()) {
    case Form::Monochrome:
        AddGreyBitmap(block, srReleased, object);
        AddGlyphSet(block, object, true);
        break;
    case Form::Colour65536:
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        AddGlyphSet(block, object, true);
        if (object->Shape != 0)
            AddSubRecord(block, srFrameRuns, [&](TStream* s) { WriteFrameRuns(object, s); });
        break;
    case Form::Colour4096:
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        AddGlyphSet(block, object, true);
        if (object->IconPicture != nullptr) {
            // Measured with MeasureCaptionOnPage, where the label, clock and system item call
            // MeasureCaption at the same point.
            object->MeasureCaptionOnPage();
            AddEmptySubRecord(block, srReleased);
        }
        break;
    }
    return AppendPanelObjectRecord(stream, head, block, object);
}

uint32_t WriteValueBarRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    RecordHead head = FeedbackHead(object, okValueBar);
    // FeedbackHead does not set the alignment itself, so the bar puts its icon alignment in
    // afterwards.
    head.Align = object->IconAlign;
    SubRecordBlock block;
    switch (CurrentForm()) {
    case Form::Monochrome:
        AddGreyBitmap(block, srReleased, object);
        AddGlyphSet(block, object, true);
        break;
    case Form::Colour65536:
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        // This branch runs with ProjectType 6, so PackIndexedAppearance takes its word-sized
        // palettes here, not the byte palettes of the 4096-colour records.
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        AddSubRecord(block, srTextMask, [&](TStream* s) { WriteTextMask(object, s); });
        // Three words, three single bytes, three fill bytes and three words: 18 bytes. The fill
        // brings the width to offset 12, and the even total needs no pad byte.
        AddSubRecord(block, srBarParameters, [&](TStream* s) {
            WriteDeviceWord(s, 0xFFFF);
            WriteDeviceWord(s, ColorToDevice16(object->BarColor));
            WriteDeviceWord(s, 0xFFFF);
            WriteDeviceByte(s, object->BarDirection);
            // The bar keeps its limits in the fields that a key record sends as tail bytes. One
            // byte each is written, so a maximum of 300 would go out as 44.
            WriteDeviceByte(s, static_cast<uint8_t>(object->KeyValue));  // maximum
            WriteDeviceByte(s, static_cast<uint8_t>(object->Semaphore)); // minimum
            WriteDeviceBytes(s, 0xFF, 3);
            WriteDeviceWord(s, static_cast<uint16_t>(object->Width));
            WriteDeviceWord(s, static_cast<uint16_t>(object->Height));
            WriteDeviceWord(s, 0xFFFF);
        });
        break;
    case Form::Colour4096:
        // No sub-record: the block holds its head alone and counts none.
        break;
    }
    return AppendPanelObjectRecord(stream, head, block, object);
}

uint32_t WriteSystemItemRecord(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    object->MeasureCaption();
    RecordHead head = MakeRecordHead(object, okSystemItem);
    head.Style = static_cast<uint8_t>(object->Shape);
    // Latching is not consulted here: the group goes out as it stands.
    head.Group = object->GroupOrKind;
    // In this record the PageSwitch field carries the title colour as a 16-bit device value, in
    // all three forms, the monochrome one included.
    head.PageSwitch = ColorToDevice16(object->GetDrawColor(object->TitleColor));
    SubRecordBlock block;
    switch (CurrentForm()) {
    case Form::Monochrome:
        AddGreyBitmap(block, srReleased, object);
        break;
    case Form::Colour65536:
        AddSubRecord(block, srReleased, [&](TStream* s) { WriteIconReference(object, s, false); });
        break;
    case Form::Colour4096:
        AddSubRecord(block, srAppearance,
                     [&](TStream* s) { WriteIndexedAppearance(object, s); });
        if (object->IconPicture != nullptr) {
            object->MeasureCaption();
            AddEmptySubRecord(block, srReleased);
        }
        break;
    }
    return AppendPanelObjectRecord(stream, head, block, object);
}

namespace {
template <uint32_t (*Writer)(AllProjectObjectBaseClassV0100*, TStream*)>
uint32_t Build(AllProjectObjectBaseClassV0100* object, TStream* stream) {
    // Without a stream the writer is not called at all, so the object is neither measured nor
    // drawn and the length is 0.
    return stream != nullptr ? Writer(object, stream) : 0;
}
} // namespace

uint32_t LabelObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteLabelRecord>(this, stream);
}
uint32_t KeystokeObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteKeystrokeRecord>(this, stream);
}
uint32_t TimeObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteClockRecord>(this, stream);
}
// The names are close: TimingObjectBaseClassV0100 writes the timer record, while
// TimeObjectBaseClassV0100 above writes the clock.
uint32_t TimingObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteTimerRecord>(this, stream);
}
uint32_t LockObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteLockRecord>(this, stream);
}
uint32_t DataObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteNumericDisplayRecord>(this, stream);
}
uint32_t VolumeBarObjectClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteValueBarRecord>(this, stream);
}
uint32_t SystemItemObjectBaseClassV0100::BuildDeviceData(TStream* stream) {
    return Build<WriteSystemItemRecord>(this, stream);
}
