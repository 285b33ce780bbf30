// The shared library is made of kuv_impl whole; this unit only anchors the target.
