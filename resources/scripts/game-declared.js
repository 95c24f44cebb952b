// Page world: whether the page declares its game (`n`).
try { void n; return true; } catch (e) { return false; }
