#!/bin/sh
# Neovim as the language server's client, as docs/editors.md sets it up
# (Debian 12's Neovim 0.7, no plugins): a scene with a misspelled keyword
# gets the diagnostic at its line; the quick fix mends it; and Vim's syntax
# and file type files load without an error.
#
#   tests/e2e/neovim_test.sh GLIMMER_LSP SOURCES
set -eu
lsp=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}
cat >scene.scn <<'SCENE'
eye { 0 1 -5 }
image { <-1 2 -4> <1 2 -4> <1 0 -4> <-1 0 -4> }
light_position { 0 5 -5 }
material { <1 0 0> <1 1 1> <0.2 0.7 0.3 10> 0 <1 1> }
spehre { <0, 1, 0>, 1 }
SCENE
cat >client.lua <<LUA
-- The guide's setup: start the server, attach it to the scene's buffer.
local client = vim.lsp.start_client({ cmd = { "$lsp" }, name = "glimmer-lsp", root_dir = "$work" })
vim.cmd("edit $work/scene.scn")
vim.lsp.buf_attach_client(0, client)
local out = io.open("$work/said.txt", "w")
-- Wait for the diagnostics the server publishes.
if vim.wait(30000, function() return #vim.diagnostic.get(0) > 0 end, 20) then
  for _, d in ipairs(vim.diagnostic.get(0)) do
    out:write(string.format("%d:%d %s %s\n", d.lnum + 1, d.col, d.severity, d.message))
  end
  -- The quick fix, applied as the editor applies it.
  vim.api.nvim_win_set_cursor(0, { 5, 0 })
  local params = vim.lsp.util.make_range_params()
  params.context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(0, 4) }
  local replies = vim.lsp.buf_request_sync(0, "textDocument/codeAction", params, 10000) or {}
  for _, reply in pairs(replies) do
    for _, action in ipairs(reply.result or {}) do
      vim.lsp.util.apply_workspace_edit(action.edit, "utf-16")
    end
  end
  out:write("line 5 now: " .. vim.api.nvim_buf_get_lines(0, 4, 5, false)[1] .. "\n")
else
  out:write("no diagnostics came\n")
end
out:close()
vim.lsp.stop_client(client)
vim.wait(10000, function() return vim.lsp.client_is_stopped(client) end, 20)
vim.cmd("qa!")
LUA
nvim --headless -u NONE -c "luafile client.lua" >nvim.txt 2>&1 </dev/null || fail "Neovim ended with an error: $(cat nvim.txt)"
grep -qx "5:0 1 unrecognized keyword 'spehre': reading stops here; did you mean 'sphere'?" said.txt ||
    fail "the diagnostic at line 5: $(cat said.txt)"
grep -qx "line 5 now: sphere { <0, 1, 0>, 1 }" said.txt || fail "the quick fix mends it: $(cat said.txt)"

# The syntax and file type files, loaded by Neovim: no error, the type known.
cat >syntax.lua <<LUA
vim.opt.runtimepath:prepend("$sources/editors/vim")
vim.cmd("filetype on")
vim.cmd("syntax on")
vim.cmd("edit $work/scene.scn")
local out = io.open("$work/syntax.txt", "w")
out:write(vim.bo.filetype .. " " .. (vim.b.current_syntax or "none") .. " [" .. vim.v.errmsg .. "]\n")
-- Their colours: Keyword and Number, as Vim's groups Statement and Constant.
local keyword = vim.fn.synIDattr(vim.fn.synIDtrans(vim.fn.synID(3, 1, 1)), "name")
local number = vim.fn.synIDattr(vim.fn.synIDtrans(vim.fn.synID(3, 18, 1)), "name")
out:write(keyword .. " " .. number .. "\n")
out:close()
vim.cmd("qa!")
LUA
nvim --headless -u NONE -c "luafile syntax.lua" >nvim.txt 2>&1 </dev/null || fail "Neovim ended with an error: $(cat nvim.txt)"
[ "$(cat syntax.txt)" = "glintbox glintbox []
Statement Constant" ] || fail "the syntax files load: $(cat syntax.txt) $(cat nvim.txt)"
[ "$failures" = 0 ] || exit 1
echo "Neovim gets the diagnostic, applies its fix, and colours the scene"
