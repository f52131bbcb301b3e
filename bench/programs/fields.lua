-- 3,000,000 passes copying the fields of one record into another.
local src = {code = 0, name = "widget", qty = 12, price = 2.5}
local dst = {code = 0, name = "", qty = 0, price = 0}
local total = 0
for i = 1, 3000000 do
    src.code = i
    dst.code = src.code
    dst.name = src.name
    dst.qty = src.qty
    dst.price = src.price
    total = total + dst.qty
end
print(total)
