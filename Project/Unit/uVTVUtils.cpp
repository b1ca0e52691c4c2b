#include "uVTVUtils.h"

#include "codec/Codec.h"
#include "core/Assertion.h"

TVTV VTV;

void TVTV::vstFreeNode(TVirtualStringTree* sender, TVirtualNode* node) {
    sender->SetNodeData(node, nullptr);
}

void PrepareTree(TVirtualStringTree* list) {
    list->OnFreeNode = [list](TVirtualNode* node) { VTV.vstFreeNode(list, node); };
}

TVirtualNode* AddNode(TVirtualStringTree* list, TDirectory* record, TVirtualNode* parent) {
    if (parent) KV_ASSERTION_FAILED(std::string("Список записей не имеет вложенных строк"));
    return list->AddChild(record);
}

void AddNodes(TVirtualStringTree* list, const TDirectoryList& items, TVirtualNode* parent) {
    // One batch: the view takes in the rows of a whole folder at once.
    list->BeginUpdate();
    for (int i = 0; i < items.Count(); ++i)
        AddNode(list, items.Items(i), parent);
    list->EndUpdate();
}

TDirectory* GetNodeObject(const TVirtualStringTree* list, const TVirtualNode* node) {
    return node ? static_cast<TDirectory*>(list->GetNodeData(node)) : nullptr;
}

void SetNodeObject(TVirtualStringTree* list, TVirtualNode* node, TDirectory* record) {
    list->SetNodeData(node, record);
}

TDirectory* GetFocusedObject(const TVirtualStringTree* list) {
    return GetNodeObject(list, list->FocusedNode());
}

bool SelectNode(TVirtualStringTree* list, TVirtualNode* node) {
    if (!node)
        return false;
    list->ClearSelection();
    list->SetFocusedNode(node);
    list->SetSelected(node, true);
    return true;
}

void SetNodesHeight(TVirtualStringTree* list, int height) {
    for (TVirtualNode* node = list->GetFirst(); node; node = list->GetNext(node))
        list->SetNodeHeight(node, height);
}
