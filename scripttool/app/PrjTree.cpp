/*
 * Holds the open project and the label texts, returns the project to its new state, and draws it
 * as a tree in the main window. ResetProject changes only the record and the editing state tied to
 * it, so the tree stays stale until BuildProjectTree runs. The order in which BuildProjectTree
 * adds nodes fixes their absolute indexes: root 0, serial settings 1, the ports 2 and 3, memory 4,
 * variables 5, slots from 6. The window's commands calculate with these numbers, so a new fixed
 * node would shift them.
 */
#include "PrjTree.h"

#include "PrjData.h"
#include "PrjMacro.h"
#include "Unit1.h"

PrjTree MyTree;

const char* const TwoColumnHeader[2] = {"名  称", "内  容"};
const char* const CodeGridHeader[4] = {"名  称", "类  型", "内  容", "通  道"};
const char* const ProjectLabels[3] = {"工程名称", "版本号", "按键总数"};
const char* const SerialLabels[7] = {"校验位",   "停止位",   "数据位", "波特率",
                                     "接口类型", "设备地址", "代码"};
const char* const ParityNames[3] = {"无校验位", "奇校验", "偶校验"};
const char* const StopBitNames[2] = {"1-停止位", "2-停止位"};
const char* const DataBitNames[2] = {"7 位", "8 位"};
const char* const BaudRateNames[8] = {"1200",  "2400",  "4800",  "9600",
                                      "19200", "38400", "57600", "115200"};
const char* const DelayUnitNames[3] = {" 分 ", " 秒 ", " 毫秒"};
const char* const InterfaceNames[2] = {"RS-485", "RS-232"};
const char* const CodeModeNames[2] = {"兼容模式", "专用模式"};
const char* const VariableHeader[2] = {"变量名", "初始值"};

void ResetProject(PrjTree& tree) {
    tree.PrjHeader.ProjectName = "新建工程";
    tree.PrjHeader.Version = "5.00";
    tree.PrjHeader.KeyCount = 0;
    tree.PrjHeader.HeaderWord = 0xFFFF;
    tree.PrjHeader.DeviceAddress = 1;
    // Only bit 3 is set: eight data bits, with the parity and stop bits zero. Baud index 5 names
    // BaudRateNames[3], "9600".
    tree.DeviceSerial[0] = 0x08;
    tree.DeviceSerial[1] = 5;
    tree.DeviceInterface = 1;
    for (int p = 0; p < 2; ++p) {
        tree.Ports[p][0] = 0x08;
        tree.Ports[p][1] = 5;
        tree.PortInterfaces[p] = 1;
    }
    tree.CodeMode = 0;
    // Nothing may keep naming a record of the project that goes.
    MyPrjData.ForgetEditedRow();
    MyPrjMacro.ForgetDropTarget();
    // The records go with their slots, the spare one included.
    for (SlotEntry& slot : tree.Slots) {
        slot.SlotState = StateFree;
        slot.IsScript = 0;
        slot.Key.reset();
        slot.Script.reset();
    }
    for (VariableSlot& v : tree.Variables) {
        v.VariableState = StateFree;
        v.Variable.reset();
    }
    tree.Modified = 0;
    tree.ViewMode = ViewProject;
    if (MainForm != nullptr) {
        MainForm->ResetCodeGrid();
        MainForm->ForgetMemoryEdit();
    }
    tree.SlotNameCounter = 1;
    tree.WriteFileName = "";
    MyPrjData.CloseConfirmed = 0;
    MyPrjData.EditorExitSuppressed = 0;
    MyPrjData.InputAccepted = 1;
    MyPrjData.ResetUndo();
}

AnsiString PadNumber(int value, int width) {
    AnsiString text = IntToStr(value);
    while (text.Length() < width)
        text = "0" + text;
    return text;
}

int FirstFreeVariable(const PrjTree& tree) {
    int i = 0;
    // The bound is tested before the slot is read. A full table returns 1024, which is no valid
    // index, so callers must compare the result with VariableSlotCount. A deleted slot counts as
    // available too.
    while (i < VariableSlotCount && tree.Variables[i].VariableState == StateUsed)
        ++i;
    return i;
}

void BuildProjectTree(PrjTree& tree) {
    if (MainForm == nullptr)
        return;
    TTreeNodes* nodes = MainForm->TreeView->Items();
    nodes->Clear();
    TTreeNode* root = nodes->Add(nullptr, tree.PrjHeader.ProjectName);
    TTreeNode* serial = nodes->AddChild(root, "串口设置");
    for (int port = 1; port <= 2; ++port)
        nodes->AddChild(serial, "串口" + PadNumber(port, 2));
    nodes->AddChild(root, "内存");
    TTreeNode* last = nodes->AddChild(root, "变量");
    // The first free slot ends the list, while a deleted one is merely skipped. With slots used,
    // deleted, used, the nodes are 6 and 7, and node 7 stands for Slots[2]; a node index is
    // therefore not an array index plus a constant.
    for (int i = 0; i < SlotCount && tree.Slots[i].SlotState != StateFree; ++i) {
        const SlotEntry& slot = tree.Slots[i];
        if (slot.SlotState != StateUsed)
            continue;
        if (slot.IsScript == 1)
            last = nodes->AddChild(root, slot.Script ? slot.Script->Name : AnsiString());
        else
            last = nodes->AddChild(root, slot.Key ? slot.Key->Name : AnsiString());
    }
    root->Expand(true);
    MainForm->TreeView->SetSelected(last);
}
