n = 0
for i in range(1, 300001):
    t = 'Item ' + str(i % 1000) + ' of stock'
    u = t[0:8].upper().rstrip(' ')
    n = n + len(u) + int(t[5:7])
    if u[0:4] == 'ITEM':
        n = n + len(t.lower())
print(n)
