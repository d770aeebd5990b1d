# JUCE 7.0.5's Linux XEmbedComponent (the web view's window inside the editor), patched at
# configure time from the installed module, each edit checked as for the web view:
#   1. it places its X window from its position in the top-level window, but follows only its own
#      moves within its parent. When an ancestor moves and nothing is resized (the stand-alone
#      window moving its editor up once the feedback notice goes), the embedded window stays where
#      it was: a grey strip above the face, and the face's bottom cut off. A watcher on every
#      ancestor places the window again;
#   2. a resize of the embedded window that arrives just before the window closes queued a call
#      on the closed component, which then ran on freed memory. The call checks it is still there.
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_gui_extra "native/juce_linux_XEmbedComponent.cpp" source)

qiro_patch(source
    [[    ComponentPeer* lastPeer = nullptr;
    SharedKeyWindow::Ptr keyWindow;
]]
    [[    ComponentPeer* lastPeer = nullptr;
    SharedKeyWindow::Ptr keyWindow;

    // An ancestor's move, which the listener on the owner alone does not hear.
    struct AncestorMoves : public ComponentMovementWatcher
    {
        explicit AncestorMoves (Pimpl& p) : ComponentMovementWatcher (&p.owner), pimpl (p) {}

        using ComponentMovementWatcher::componentMovedOrResized;
        void componentMovedOrResized (bool wasMoved, bool) override
        {
            if (wasMoved)
                pimpl.componentMovedOrResized (pimpl.owner, true, false);
        }
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override {}

        Pimpl& pimpl;
    };
    AncestorMoves ancestorMoves { *this };
]])

qiro_patch(source
    [=[                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});]=]
    [=[                        MessageManager::callAsync ([this, stillThere = Component::SafePointer<Component> (&owner)]
                                                   {
                                                       if (stillThere != nullptr)
                                                           componentMovedOrResized (owner, true, true);
                                                   });]=])

qiro_patch_write(juce_gui_extra "native/juce_linux_XEmbedComponent.cpp" "${source}")
