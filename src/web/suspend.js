// The import through which the run suspends itself: Asyncify unwinds the wasm stack and the
// page gets the resume function, which rewinds it and runs on to the next suspension.
mergeInto(LibraryManager.library, {
  quirn_suspend__deps: ['$Asyncify'],
  quirn_suspend: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['quirnResume'] = wakeUp;
    });
  },
});
