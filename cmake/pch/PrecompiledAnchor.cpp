// The one source of the library that holds the tree's precompiled headers.
void quillonPrecompiledAnchor() {}
