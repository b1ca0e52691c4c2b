#pragma once
// Utilities of the record list: each row refers to one record of an owning list and never owns
// it, so removing rows leaves the records alone.
#include "uDirectory.h"
#include "vtv/VirtualStringTree.h"

// The program-wide handler object of the lists' row events.
class TVTV {
public:
    // A row going away lets go of its record without freeing it: the owning list does that.
    void vstFreeNode(TVirtualStringTree* sender, TVirtualNode* node);
};

// Created at program start, freed at program end.
extern TVTV VTV;

// Each row carries one record reference; freeing a row leaves the record alone.
void PrepareTree(TVirtualStringTree* list);
// Appends a row for every record, in list order. The list is flat: rows have no parent row.
void AddNodes(TVirtualStringTree* list, const TDirectoryList& items);
TDirectory* GetNodeObject(const TVirtualStringTree* list, const TVirtualNode* node);
TDirectory* GetFocusedObject(const TVirtualStringTree* list);
// Makes the row the only selected row and the focused one; false for none.
bool SelectNode(TVirtualStringTree* list, TVirtualNode* node);
// Gives every row the height.
void SetNodesHeight(TVirtualStringTree* list, int height);
