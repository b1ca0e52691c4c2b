#include "uVTVUtils.h"

TVTV VTV;

void TVTV::vstFreeNode(TVirtualStringTree* sender, TVirtualNode* node) {
    sender->SetNodeData(node, nullptr);
}

void PrepareTree(TVirtualStringTree* list) {
    list->OnFreeNode = [list](TVirtualNode* node) { VTV.vstFreeNode(list, node); };
}

void AddNodes(TVirtualStringTree* list, const TDirectoryList& items) {
    // One batch: the view takes in the rows of a whole folder at once.
    list->BeginUpdate();
    for (int i = 0; i < items.Count(); ++i)
        list->AddChild(items.Items(i));
    list->EndUpdate();
}

TDirectory* GetNodeObject(const TVirtualStringTree* list, const TVirtualNode* node) {
    return node ? static_cast<TDirectory*>(list->GetNodeData(node)) : nullptr;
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
